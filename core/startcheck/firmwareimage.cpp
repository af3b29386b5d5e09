#include "startcheck/firmwareimage.h"

#include "startcheck/addresshalves.h"
#include "work/stoprequest.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr qint64 kAddressSpace = qint64(1) << 32;

bool IsStringByte(unsigned char c)
{
    return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

TFirmwareImage::TFirmwareImage(const QByteArray& bytes, const TStopRequest* stop)
    : m_size(bytes.size())
{
    const auto stopSeenAt = [&](qint64 turn) {
        m_stopped = m_stopped || (stop && stop->IsRequestedAt(turn));
        return m_stopped;
    };
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.constData());
    // The spans of text: strings with their NULs, those back to back as one.
    std::vector<std::pair<qsizetype, qsizetype>> text;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (stopSeenAt(i))
            return;
        const unsigned char c = data[i];
        if (IsStringByte(c))
            continue;
        if (c == 0 && i - runStart >= kMinStringLength) {
            m_strings.push_back(quint32(runStart));
            if (!text.empty() && text.back().second == runStart)
                text.back().second = i + 1;
            else
                text.emplace_back(runStart, i + 1);
        }
        runStart = i + 1;
    }

    // A word that lies inside text is characters, not a pointer: a dump of nothing but
    // strings would otherwise point to its own strings by the million.
    const qsizetype wordCount = bytes.size() / 4;
    std::vector<bool> inText(size_t(wordCount), false);
    auto span = text.cbegin();
    for (qsizetype i = 0; i < wordCount; ++i) {
        while (span != text.cend() && span->second < 4 * i + 4)
            ++span;
        inText[size_t(i)] = span != text.cend() && span->first <= 4 * i;
    }
    for (const TByteOrder order : {TByteOrder::Little, TByteOrder::Big}) {
        const bool bigEndian = order == TByteOrder::Big;
        const TAddressHalves halves = AddressesBuiltInHalves(bytes, bigEndian, stop);
        if (stopSeenAt(0))
            return;
        std::vector<quint32>& words = Words(order);
        words.reserve(size_t(wordCount) + halves.Addresses.size());
        for (qsizetype i = 0; i < wordCount; ++i) {
            if (inText[size_t(i)] || halves.Instructions[size_t(i)])
                continue;
            words.push_back(bigEndian ? qFromBigEndian<quint32>(data + 4 * i)
                                      : qFromLittleEndian<quint32>(data + 4 * i));
        }
        words.insert(words.end(), halves.Addresses.begin(), halves.Addresses.end());
    }
}

std::vector<int> TFirmwareImage::CountMatched(TByteOrder order, qint64 first, qint64 stride,
                                              int count) const
{
    std::vector<int> matched(size_t(std::max(count, 0)), 0);
    if (count <= 0 || m_strings.empty())
        return matched;
    // Only word values that some start could pair with a string matter: a bitmap of that
    // window keeps this one pass over the words, whatever the image holds.
    const qint64 last = first + stride * (count - 1);
    const qint64 low = std::clamp(std::min(first, last), qint64(0), kAddressSpace);
    const qint64 high = std::clamp(std::max(first, last) + m_size, qint64(0), kAddressSpace);
    if (low >= high)
        return matched;
    std::vector<quint64> bits(size_t((high - low + 63) / 64), 0);
    for (const quint32 w : Words(order)) {
        if (w >= low && w < high) {
            const quint64 at = quint64(w - low);
            bits[at / 64] |= quint64(1) << (at % 64);
        }
    }
    for (int k = 0; k < count; ++k) {
        const qint64 start = first + stride * k;
        int hits = 0;
        for (const quint32 offset : m_strings) {
            const qint64 address = start + offset;
            if (address < low || address >= high)
                continue;
            const quint64 at = quint64(address - low);
            hits += int((bits[at / 64] >> (at % 64)) & 1);
        }
        matched[size_t(k)] = hits;
    }
    return matched;
}
