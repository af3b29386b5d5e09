/*
 * Runs the companion inside the calling process and hands back its status and what it wrote.
 * RunCaptured opens two scratch files, passes them to RunCompanion as its output and error
 * streams, then reads both back. The scratch folder and the counter that names its files are
 * shared by the whole process.
 */
#include "capturedrun.h"

#include "companion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Takes over the stream and closes it, so the caller must not use it afterwards.
QByteArray ReadBack(std::FILE* stream)
{
    std::fflush(stream);
    std::rewind(stream);
    QByteArray bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        bytes.append(buffer, qsizetype(n));
    std::fclose(stream);
    return bytes;
}

} // namespace

QStringList TCapturedRun::OutLines() const
{
    if (Out.isEmpty())
        return {};
    EXPECT_TRUE(Out.endsWith('\n')) << "the last line is not LF-ended";
    QStringList lines = QString::fromUtf8(Out).split(u'\n');
    // "a\nb\n" splits into "a", "b" and an empty tail, which is dropped; without the final LF this
    // would drop a real line.
    lines.removeLast();
    return lines;
}

std::FILE* OpenScratchStream()
{
    // Outlives every stream: the files go with the folder when the process ends.
    static const QTemporaryDir folder;
    static std::atomic<int> next = 0;
    if (!folder.isValid()) {
        ADD_FAILURE() << "no scratch folder: " << folder.errorString().toStdString();
        return nullptr;
    }
    const QString path = folder.filePath(QString::number(next++));
#ifdef _WIN32
    std::FILE* stream =
        _wfopen(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()), L"w+b");
#else
    std::FILE* stream = std::fopen(QFile::encodeName(path).constData(), "w+b");
#endif
    if (!stream)
        ADD_FAILURE() << "cannot open " << path.toStdString();
    return stream;
}

TCapturedRun RunCaptured(const QStringList& arguments, const QString& executablePath,
                         TFileSystem& fileSystem, TStopRequest* stop)
{
    std::FILE* out = OpenScratchStream();
    std::FILE* err = OpenScratchStream();
    TCapturedRun run;
    if (!out || !err) {
        // One of the two may have opened. The result keeps its Status of -1.
        for (std::FILE* stream : {out, err})
            if (stream)
                std::fclose(stream);
        return run;
    }
    run.Status = RunCompanion(arguments, executablePath, out, err, fileSystem, stop);
    run.Out = ReadBack(out);
    run.Err = ReadBack(err);
    return run;
}
