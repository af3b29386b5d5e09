#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What a file was when it was read: a digest of its identity, size and modification time, and
// where that time cannot tell a later change from none (see TimeTellsLaterChanges), a digest
// of the bytes read. A save or a deletion given it acts only while the file is still that
// file, so that an edit made after the scan is never overwritten on the scan's word.
struct TFileStamp
{
    quint64 Identity = 0; // never 0 once made
    quint64 Content = 0;  // 0 where the time tells
    bool IsSet() const { return Identity != 0; }
};

// The stamp of a file's identity, size and modification time, without its content.
TFileStamp MakeFileStamp(quint64 device, quint64 inode, qint64 size, qint64 modifiedNs);

// Whether any change made to a file after readNs gives it another modification time than
// modifiedNs, the one it had then (both in nanoseconds, on the clock the file's times come
// from). A change within the same tick of the file system's clock keeps the time: that is a
// tick of a few milliseconds for times of finer grain, and for times in whole 10 ms, whole
// seconds or FAT's two seconds one that nothing tells, the more so on a share whose clock is
// not ours; such a time tells nothing.
bool TimeTellsLaterChanges(qint64 modifiedNs, qint64 readNs);

// A digest of the bytes, never 0.
quint64 ContentDigest(QByteArrayView bytes);

// The content digest added to the stamp of a file read whole at readNs, where its time cannot
// tell.
void AddContentWhereTimeCannotTell(TFileStamp& stamp, qint64 modifiedNs, qint64 readNs,
                                   QByteArrayView content);
