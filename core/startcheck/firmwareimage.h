#pragma once

#include <QByteArray>

#include <vector>

class TStopRequest;

enum class TByteOrder
{
    Little,
    Big,
};

// A dump as the camera's processor sees it: 32-bit words at aligned offsets in either byte
// order, with the addresses its code builds in two halves, and the printable strings that
// code and tables point to.
class TFirmwareImage
{
public:
    // Strings shorter than this are too common by chance in code and data to tell anything.
    static constexpr int kMinStringLength = 10;

    // Reading a large dump takes seconds on a slow machine: a stop cuts it short, and the
    // image is then Stopped() and incomplete.
    explicit TFirmwareImage(const QByteArray& bytes, const TStopRequest* stop = nullptr);

    bool Stopped() const { return m_stopped; }
    qint64 Size() const { return m_size; }
    // The image's aligned words outside its strings, then the addresses built in halves, in
    // no particular order; the search sorts them in place.
    std::vector<quint32>& Words(TByteOrder order) { return m_words[int(order)]; }
    const std::vector<quint32>& Words(TByteOrder order) const { return m_words[int(order)]; }
    // Offsets of the NUL-terminated runs of at least kMinStringLength printable characters,
    // ascending.
    const std::vector<quint32>& StringOffsets() const { return m_strings; }

    // For each of count starts first, first + stride, ...: how many strings some word of the
    // image points to when the image lies at that start. One pass over the words.
    std::vector<int> CountMatched(TByteOrder order, qint64 first, qint64 stride, int count) const;

private:
    qint64 m_size = 0;
    bool m_stopped = false;
    std::vector<quint32> m_words[2];
    std::vector<quint32> m_strings;
};
