// Pipes whose reader goes away: standard output's reader gone stops the run as Ctrl+C
// does, with 141, the status of a program that a broken pipe ended; the progress's reader
// gone ends only the progress.
#include "childprogram.h"
#include "companion.h"
#include "fixturetree.h"

#include <QDir>
#include <QFile>

#include "qtprinters.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBrokenPipeStatus = 141;

// A pipe whose ends the program does not inherit but where it is given them.
class TPipe
{
public:
    TPipe()
    {
        if (::pipe2(m_ends, O_CLOEXEC) != 0)
            m_ends[0] = m_ends[1] = -1;
    }
    ~TPipe()
    {
        CloseReader();
        CloseWriter();
    }
    TPipe(const TPipe&) = delete;
    TPipe& operator=(const TPipe&) = delete;

    bool IsOpen() const { return m_ends[1] >= 0; }
    int Reader() const { return m_ends[0]; }
    int Writer() const { return m_ends[1]; }
    void CloseReader() { Close(m_ends[0]); }
    void CloseWriter() { Close(m_ends[1]); }

private:
    static void Close(int& end)
    {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
    int m_ends[2];
};

class CompanionPipe : public testing::Test
{
protected:
    void SetUp() override
    {
        tree.MakeFolder(u"bin"_s);
        ASSERT_TRUE(QFile::copy(QStringLiteral(PLEXU_CLI_EXECUTABLE), Program()));
        tree.MakeFolder(u"projects"_s);
        tree.WriteFile(u"plexu.ini"_s, QByteArray());
    }

    QString Program() const { return tree.Path(u"bin/plexu-projects-cli"_s); }
    // Cameras of long names, so that few of their lines fill a pipe; in listing order.
    QStringList AddCameras(int count) const
    {
        QStringList cameras;
        for (int i = 0; i < count; ++i) {
            cameras.append(u"cam%1_"_s.arg(i, 4, 10, QLatin1Char('0')) + QString(120, u'x'));
            tree.WriteFile(u"platform/%1/sub/fw1/PRIMARY.BIN"_s.arg(cameras.back()),
                           TFixtureTree::Dump(64, "vx"));
        }
        return cameras;
    }
    QStringList Arguments(const QStringList& more) const
    {
        return QStringList{u"--settings"_s, tree.Path(u"plexu.ini"_s),
                           u"--platform"_s, tree.Path(u"platform"_s),
                           u"--projects"_s, tree.Path(u"projects"_s)} +
               more;
    }
    // A file for a stream that is read after the run.
    int OpenFile(const QString& relative) const
    {
        return ::open(QFile::encodeName(tree.Path(relative)).constData(),
                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    QStringList Projects() const
    {
        return QDir(tree.Path(u"projects"_s))
            .entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    TFixtureTree tree;
};

TEST_F(CompanionPipe, AReaderThatLeavesMidBatchStopsItAfterTheFileInHandWith141)
{
    constexpr int kCameras = 300;
    const QStringList cameras = AddCameras(kCameras);
    TPipe out;
    ASSERT_TRUE(out.IsOpen());
    // The smallest pipe the system makes: what the program can write ahead of its reader is
    // a few dozen of the batch's lines, far fewer than the batch has.
    ASSERT_GT(::fcntl(out.Writer(), F_SETPIPE_SZ, 4096), 0);
    ::fcntl(out.Reader(), F_SETFL, ::fcntl(out.Reader(), F_GETFL) | O_NONBLOCK);
    const int err = OpenFile(u"err.txt"_s);
    ASSERT_GE(err, 0);

    // A reader that has seen the batch begin and wants no more, as `head` does.
    QByteArray seen;
    const int status = RunProgram(Program(), Arguments({u"--all"_s}), out.Writer(), err, [&] {
        char buffer[4096];
        ssize_t n;
        while (out.Reader() >= 0 && (n = ::read(out.Reader(), buffer, sizeof buffer)) > 0) {
            seen.append(buffer, n);
            if (seen.contains("\nProcess Projectfiles ...\n"))
                out.CloseReader();
        }
    });
    ::close(err);

    EXPECT_EQ(status, kBrokenPipeStatus);
    EXPECT_EQ(out.Reader(), -1) << "the batch never began: " << seen.constData();
    EXPECT_EQ(tree.ReadFile(u"err.txt"_s),
              QByteArray("plexu-projects-cli: --all stopped: standard output was closed by its "
                         "reader. The remaining project files were left as they were.\n"));
    // The files before the stop, in the batch's order, each whole, and no temporary file.
    const QStringList written = Projects();
    ASSERT_GE(written.size(), 1) << "the file in hand is finished";
    EXPECT_LT(written.size(), kCameras);
    for (qsizetype i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i], cameras[i] + u"_fw1.prj"_s);
        const QByteArray content = tree.ReadFile(u"projects/"_s + written[i]);
        EXPECT_TRUE(content.startsWith("WORKDIR,") && content.endsWith("XREF\r\n"))
            << written[i].toStdString();
    }
}

// Runs that write nothing but their output end at once and quietly: the reader left on
// purpose.
TEST_F(CompanionPipe, OutputIntoAPipeWithoutReaderEndsWith141AndNoMessage)
{
    AddCameras(3);
    const QList<QStringList> runs{{u"--version"_s}, Arguments({}), Arguments({u"--help"_s})};
    for (const QStringList& arguments : runs) {
        SCOPED_TRACE(arguments.join(u' ').toStdString());
        TPipe out;
        ASSERT_TRUE(out.IsOpen());
        out.CloseReader();
        const int err = OpenFile(u"err.txt"_s);
        ASSERT_GE(err, 0);
        EXPECT_EQ(RunProgram(Program(), arguments, out.Writer(), err, [] {}), kBrokenPipeStatus);
        ::close(err);
        EXPECT_EQ(tree.ReadFile(u"err.txt"_s), QByteArray());
    }
}

TEST_F(CompanionPipe, AProgressWithoutReaderEndsAndTheBatchGoesOn)
{
    AddCameras(3);
    TPipe progress;
    ASSERT_TRUE(progress.IsOpen());
    progress.CloseReader();
    const int out = OpenFile(u"out.txt"_s);
    ASSERT_GE(out, 0);
    const int status = RunProgram(Program(), Arguments({u"--all"_s, u"--progress"_s}), out,
                                  progress.Writer(), [] {});
    ::close(out);

    EXPECT_EQ(status, kExitSuccess);
    EXPECT_TRUE(tree.ReadFile(u"out.txt"_s).endsWith("\nFiles OK       : 3\nFiles ERROR: 0\n"));
    EXPECT_EQ(Projects().size(), 3);
}

} // namespace
