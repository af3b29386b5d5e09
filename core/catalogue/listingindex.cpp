#include "catalogue/listingindex.h"

#include "base/textrules.h"
#include "fs/filesystem.h"

namespace {

// Whether two names of plain ASCII fold alike; mostly they are the same as they stand.
bool SameLetters(QStringView a, QStringView b)
{
    return a.size() == b.size() && (a == b || CompareUpperCased(a, b) == 0);
}

} // namespace

QStringView TCaseFolder::Fold(QStringView name)
{
    for (QChar c : name) {
        if (c.unicode() >= 0x80) {
            m_other = name.toString().toCaseFolded();
            return m_other;
        }
    }
    m_ascii.resize(name.size());
    QChar* out = m_ascii.data();
    for (QChar c : name) {
        const char16_t u = c.unicode();
        *out++ = u >= u'A' && u <= u'Z' ? QChar(char16_t(u + 32)) : c;
    }
    return m_ascii;
}

TListingIndex::TListingIndex(const QStringList& listing)
    : m_listing(listing), m_taken(size_t(listing.size()))
{
    // Whether the order holds is checked, not assumed.
    m_sorted = true;
    for (qsizetype i = 0; i < listing.size() && m_sorted; ++i) {
        m_sorted = IsAscii(QStringView(listing[i])) &&
                   (i == 0 || CompareUpperCased(listing[i - 1], listing[i]) <= 0);
    }
    if (!m_sorted)
        Chain();
}

qsizetype TListingIndex::TakeExact(const QString& name, bool& others)
{
    others = false;
    return Mark(FirstAlike(name, [&](qsizetype pos) {
        if (m_taken[size_t(pos)])
            return false;
        if (m_listing[pos] == name)
            return true;
        others = true;
        return false;
    }));
}

qsizetype TListingIndex::Take(const QString& name)
{
    return Mark(FirstAlike(name, [this](qsizetype pos) { return !m_taken[size_t(pos)]; }));
}

qsizetype TListingIndex::TakenAlike(qsizetype pos)
{
    return FirstAlike(m_listing[pos], [this](qsizetype at) { return m_taken[size_t(at)]; });
}

qsizetype TListingIndex::Mark(qsizetype pos)
{
    if (pos >= 0) {
        m_taken[size_t(pos)] = true;
        m_cursor = pos + 1;
    }
    return pos;
}

// The first of the listed positions whose names fold like name, in listing order, that
// accept takes; -1 when it takes none.
template <typename F> qsizetype TListingIndex::FirstAlike(const QString& name, F&& accept)
{
    if (!m_sorted) {
        const auto it = m_first.constFind(m_folder.Fold(name));
        for (qsizetype pos = it == m_first.cend() ? -1 : it.value(); pos >= 0;
             pos = m_next[size_t(pos)]) {
            if (accept(pos))
                return pos;
        }
        return -1;
    }
    QStringView key = name;
    if (!IsAscii(key)) {
        // A letter beyond ASCII may fold into it (the Kelvin sign to "k"); one that does
        // not can match nothing in a listing of plain ASCII names.
        key = m_folder.Fold(name);
        if (!IsAscii(key))
            return -1;
    }
    for (qsizetype pos = RunStart(key); pos < Size() && SameLetters(m_listing[pos], key); ++pos) {
        if (accept(pos))
            return pos;
    }
    return -1;
}

// The first position of the run of names that fold like key, or where it would begin.
// The run mostly begins at the cursor, right after the name last taken.
qsizetype TListingIndex::RunStart(QStringView key) const
{
    if (m_cursor >= Size() || !SameLetters(m_listing[m_cursor], key))
        return LowerBound(key);
    qsizetype pos = m_cursor;
    while (pos > 0 && SameLetters(m_listing[pos - 1], key))
        --pos;
    return pos;
}

// The first position whose name does not sort before key. It is looked for near the
// cursor first: a name out of turn is mostly one whose file is missing, which would lie
// right there, or one a few orphans further on.
qsizetype TListingIndex::LowerBound(QStringView key) const
{
    const auto before = [this, key](qsizetype pos) {
        return CompareUpperCased(m_listing[pos], key) < 0;
    };
    qsizetype lo = 0;
    qsizetype hi = Size();
    if (m_cursor < Size() && before(m_cursor)) {
        // Further on, in steps that double; all before lo sort before key.
        lo = m_cursor + 1;
        for (qsizetype step = 1;; step *= 2) {
            const qsizetype probe = lo + step - 1;
            if (probe >= Size())
                break;
            if (!before(probe)) {
                hi = probe;
                break;
            }
            lo = probe + 1;
        }
    } else if (m_cursor < Size()) {
        if (m_cursor == 0 || before(m_cursor - 1))
            return m_cursor;
        hi = m_cursor - 1;
    }
    for (qsizetype count = hi - lo; count > 0;) {
        const qsizetype half = count / 2;
        if (before(lo + half)) {
            lo += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return lo;
}

QStringView TListingIndex::Key(qsizetype pos) const
{
    const qsizetype from = m_offsets[size_t(pos)];
    return QStringView(m_keys).sliced(from, m_offsets[size_t(pos) + 1] - from);
}

// Per folded name its first position; the later ones chain through m_next. The folded
// names lie in one text, which the keys view.
void TListingIndex::Chain()
{
    qsizetype total = 0;
    for (const QString& name : m_listing)
        total += name.size();
    m_keys.reserve(total);
    m_offsets.assign(size_t(Size()) + 1, 0);
    for (qsizetype i = 0; i < Size(); ++i) {
        m_keys += m_folder.Fold(m_listing[i]);
        m_offsets[size_t(i) + 1] = m_keys.size();
    }
    m_next.assign(size_t(Size()), -1);
    m_first.reserve(Size());
    for (qsizetype i = Size() - 1; i >= 0; --i) {
        const auto it = m_first.find(Key(i));
        if (it == m_first.end()) {
            m_first.insert(Key(i), i);
        } else {
            m_next[size_t(i)] = it.value();
            it.value() = i;
        }
    }
}
