#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
                         TFileSystem& fileSystem, const TStopRequest* stop = nullptr);
