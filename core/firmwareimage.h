#pragma once

#include <QByteArray>

#include <vector>

// A dump as the camera's processor sees it: little-endian 32-bit words at aligned offsets,
// and the printable strings that code and tables point to.
class TFirmwareImage
{
public:
    // Strings shorter than this are too common by chance in code and data to tell anything.
    static constexpr int kMinStringLength = 10;

    explicit TFirmwareImage(const QByteArray& bytes);

    qint64 Size() const { return m_size; }
    // The image's aligned words outside its strings, in no particular order; the search sorts
    // them in place.
    std::vector<quint32>& Words() { return m_words; }
    const std::vector<quint32>& Words() const { return m_words; }
    // Offsets of the NUL-terminated runs of at least kMinStringLength printable characters,
    // ascending.
    const std::vector<quint32>& StringOffsets() const { return m_strings; }

    // For each of count starts first, first + stride, ...: how many strings some word of the
    // image points to when the image lies at that start. One pass over the words.
    std::vector<int> CountMatched(qint64 first, qint64 stride, int count) const;

private:
    qint64 m_size = 0;
    std::vector<quint32> m_words;
    std::vector<quint32> m_strings;
};
