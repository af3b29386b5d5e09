#include "displayprobe.h"
#include "fs/defaultfilesystem.h"
#include "tfmain.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The desktop entry, the metainfo and the icon carry this name too; desktop environments
// match the window to its menu entry by it.
constexpr auto kDesktopId = u"org.plexu.PlexuProjects";

void SetApplicationIdentity()
{
    QCoreApplication::setApplicationName(u"plexu-projects"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(PLEXU_VERSION));
    QCoreApplication::setOrganizationName(u"Plexu"_s);
    QCoreApplication::setOrganizationDomain(u"plexu.org"_s);
    QGuiApplication::setDesktopFileName(QString::fromUtf16(kDesktopId));
}

void DescribeOptions(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        u"Keeps a folder of Plexu disassembler project files in step with a tree of camera\n"
        "firmware dumps. Opens the window; plexu-projects-cli, the headless companion,\n"
        "does the same from scripts."_s);
    parser.addHelpOption();
    parser.addVersionOption();
}

// --help and --version answer before anything needs a display. A plain application object
// parses them; an option it does not know may be one of Qt's window options (-platform,
// -style...), so it is left for QApplication and the parser's second pass.
void AnswerHelpAndVersion(int& argc, char* argv[], QCommandLineParser& parser)
{
    QCoreApplication early(argc, argv);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(u"help"_s))
        parser.showHelp(0);
    if (parser.isSet(u"version"_s))
        parser.showVersion();
}

// The companion beside the running program, wherever it was installed or built. The system
// says where the program lies; QApplication would say it too, but needs the display.
QString CompanionPath()
{
    const QString self = QFile::symLinkTarget(u"/proc/self/exe"_s);
    if (self.isEmpty())
        return u"plexu-projects-cli"_s;
    return QFileInfo(self).absolutePath() + u"/plexu-projects-cli"_s;
}

QIcon WindowIcon()
{
    QIcon bundled;
    for (const int size : {48, 128, 256})
        bundled.addFile(u":/icons/%1.png"_s.arg(size));
    return QIcon::fromTheme(QString::fromUtf16(kDesktopId), bundled);
}

} // namespace

int main(int argc, char* argv[])
{
    SetApplicationIdentity();
    QCommandLineParser parser;
    DescribeOptions(parser);
    AnswerHelpAndVersion(argc, argv, parser);

    const QString noDisplay = UnreachableDisplayMessage(CompanionPath());
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(noDisplay));
        return 1;
    }

    QApplication app(argc, argv);
    parser.process(app);
    QApplication::setWindowIcon(WindowIcon());
    TDefaultFileSystem fileSystem;
    TFMain window(QCoreApplication::applicationFilePath(), fileSystem, TCloseOnSignals::Yes);
    // A signal during start-up ended the program before its window was shown.
    if (window.ClosedOnSignal())
        return 0;
    window.show();
    return app.exec();
}
