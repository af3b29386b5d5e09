#include "defaultfilesystem.h"
#include "tfmain.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Qt aborts when it finds no display; say what to do instead.
bool DisplayAvailable()
{
#if defined(Q_OS_LINUX)
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") ||
           std::getenv("QT_QPA_PLATFORM");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    if (!DisplayAvailable()) {
        std::fprintf(stderr, "No display available: run the headless companion instead, "
                             "e.g. build/bin/plexu-projects-cli --help\n");
        return 1;
    }
    QApplication app(argc, argv);
    TDefaultFileSystem fileSystem;
    TFMain window(QCoreApplication::applicationFilePath(), fileSystem);
    window.CloseOnSignals();
    window.show();
    return app.exec();
}
