/*
 * Runs the companion in this process on two temporary streams, then reads each one back from its
 * start into the byte arrays that the tests compare.
 */
#include "capturedrun.h"

#include "companion.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QByteArray ReadBack(std::FILE* stream)
{
    // The stream was just written to, so it must be flushed and repositioned before it may be
    // read.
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
    // The final LF leaves an empty piece behind it: "a\nb\n" splits into three, and two stay.
    lines.removeLast();
    return lines;
}

TCapturedRun RunCaptured(const QStringList& arguments, const QString& executablePath,
                         TFileSystem& fileSystem, const TStopRequest* stop)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_TRUE(out && err);
    TCapturedRun run;
    run.Status = RunCompanion(arguments, executablePath, out, err, fileSystem, stop);
    run.Out = ReadBack(out);
    run.Err = ReadBack(err);
    return run;
}
