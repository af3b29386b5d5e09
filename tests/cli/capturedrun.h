#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>

class TFileSystem;
class TStopRequest;

// What one run of the companion left on its two streams.
struct TCapturedRun
{
    int Status = -1;
    QByteArray Out;
    QByteArray Err;

    // Standard output cut into its LF-ended lines.
    QStringList OutLines() const;
    QString ErrText() const { return QString::fromUtf8(Err); }
};

// Runs the companion in this process, its streams caught in temporary files.
TCapturedRun RunCaptured(const QStringList& arguments, const QString& executablePath,
                         TFileSystem& fileSystem, TStopRequest* stop = nullptr);

// A read-write stream on a new file of this process's own scratch folder, or null (with a
// test failure) if it cannot be made. Unlike std::tmpfile, whose names collide between
// processes started together under Wine, it is safe with tests run side by side.
std::FILE* OpenScratchStream();
