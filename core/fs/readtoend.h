#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

#include <algorithm>

// The part of ReadAll that every back end shares, once it has the file open.

// Raises TFileOpenError of the kind TooLarge, naming path, when size is more than limit; a
// negative limit takes any size.
void CheckReadLimit(QStringView path, qint64 size, qint64 limit);

// The whole file at path, whose first bytes head holds, read on from there. Room is made for
// the size the file had and a byte more, so that a read that leaves room tells the end without
// a further call that reads nothing; a file that grew while it was read is read on as far as
// the limit lets it. readAt(buffer, len, offset) reads up to len bytes at offset, gives how
// many (0 at the end), and raises the back end's error.
template <typename ReadAt>
QByteArray ReadToEnd(QStringView path, qint64 limit, qint64 size, QByteArrayView head,
                     ReadAt readAt)
{
    constexpr qint64 kGrowth = 65536;
    QByteArray content(std::max(size, head.size()) + 1, Qt::Uninitialized);
    std::copy(head.begin(), head.end(), content.data());
    qint64 got = head.size();
    while (true) {
        got += readAt(content.data() + got, content.size() - got, got);
        CheckReadLimit(path, got, limit);
        if (got < content.size())
            break;
        // The file grew while it was read; take what is there.
        content.resize(content.size() + kGrowth);
    }
    content.resize(got);
    return content;
}
