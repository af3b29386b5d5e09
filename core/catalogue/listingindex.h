#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// A name folded for comparison without regard to letter case. Case-folded keys agree with
// QString's case-insensitive comparison, code point by code point; for ASCII, folding is
// lower-casing A-Z, done here without a string of its own per name.
class TCaseFolder
{
public:
    // The folded name; valid until the next call.
    QStringView Fold(QStringView name);

private:
    QString m_ascii;
    QString m_other;
};

// The listing, searchable by name without regard to letter case. Each name is found at most
// once, and always the first still unmatched one in folder order of those asked for: the name
// as it stands (TakeExact), or any that equals it but for letter case (Take). The listing
// must not change while the index is in use.
//
// A listing of plain ASCII names in listing order, as folders give, is searched by its order,
// on the names as they stand: names that fold alike lie side by side there, and the catalogue
// comes in nearly the same order, so each name is first looked for right after the last one
// found; a name out of turn is looked for near there, then by a binary search. Any other
// listing is searched through a hash of its folded names.
class TListingIndex
{
public:
    explicit TListingIndex(const QStringList& listing);
    TListingIndex(const TListingIndex&) = delete;
    TListingIndex& operator=(const TListingIndex&) = delete;

    // Position of the first unmatched name that is name as it stands, now matched; -1 when
    // there is none. others tells whether unmatched names equal to it but for letter case are
    // listed.
    qsizetype TakeExact(const QString& name, bool& others);

    // Position of the first unmatched name equal to name without regard to letter case, now
    // matched; -1 when there is none.
    qsizetype Take(const QString& name);

    // The first matched position whose name equals the one at pos but for letter case; -1
    // when there is none.
    qsizetype TakenAlike(qsizetype pos);

    bool IsTaken(qsizetype pos) const { return m_taken[size_t(pos)]; }

private:
    qsizetype Size() const { return qsizetype(m_taken.size()); }
    qsizetype Mark(qsizetype pos);
    template <typename F> qsizetype FirstAlike(const QString& name, F&& accept);
    qsizetype RunStart(QStringView key) const;
    qsizetype LowerBound(QStringView key) const;
    QStringView Key(qsizetype pos) const;
    void Chain();

    const QStringList& m_listing;
    TCaseFolder m_folder;
    bool m_sorted = false;
    qsizetype m_cursor = 0;
    QString m_keys;
    std::vector<qsizetype> m_offsets;
    QHash<QStringView, qsizetype> m_first;
    std::vector<qsizetype> m_next;
    std::vector<bool> m_taken;
};
