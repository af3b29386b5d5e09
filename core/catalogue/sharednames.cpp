#include "catalogue/sharednames.h"

#include "base/paths.h"
#include "base/textrules.h"

#include <QHash>
#include <QStringBuilder>

#include <algorithm>
#include <vector>

namespace {

// A name looked up without regard to letter case, as the project scan matches names, with
// no folded copy of its own: most names are plain ASCII, hashed here letter by letter.
struct TFoldedName
{
    QStringView Name;

    friend bool operator==(TFoldedName a, TFoldedName b)
    {
        return a.Name.compare(b.Name, Qt::CaseInsensitive) == 0;
    }
};

size_t qHash(TFoldedName key, size_t seed)
{
    if (!IsAscii(key.Name))
        return qHash(key.Name.toString().toCaseFolded(), seed);
    quint64 hash = 0xCBF29CE484222325ULL ^ seed;
    for (QChar c : key.Name) {
        const char16_t u = c.unicode();
        hash = (hash ^ (u >= u'A' && u <= u'Z' ? u + 32 : u)) * 0x100000001B3ULL;
    }
    return size_t(hash ^ (hash >> 32));
}

QString QuotedFolder(const TPlatformRecord& record)
{
    const QStringView folder = QStringView(record.WorkDir);
    return u'"' % (folder.endsWith(kPathSep) ? folder.chopped(1) : folder) % u'"';
}

QString SharedNameWarning(const QString& name, const QStringList& folders)
{
    const QString listed = folders.size() == 2
                               ? folders[0] % u" and " % folders[1]
                               : folders.sliced(0, folders.size() - 1).join(QStringLiteral(", ")) %
                                     u" and " % folders.last();
    return QStringLiteral("The dumps in %1 make one project file name, \"%2\": each one's file "
                          "replaces the one before it, and the last one's stays. Rename a "
                          "folder to give each dump a file of its own.")
        .arg(listed, name);
}

} // namespace

QStringList MarkSharedNames(TPlatformList& list)
{
    // Per folded name its first entry, plus one so that a new slot reads as none.
    QHash<TFoldedName, int> first;
    first.reserve(qsizetype(list.size()));
    std::vector<int> shared;
    for (int i = 0; i < int(list.size()); ++i) {
        TPlatformRecord& record = list[size_t(i)];
        record.FirstOfName = -1;
        if (record.WorkDir.isEmpty() || record.PrjFN.isEmpty())
            continue;
        int& slot = first[TFoldedName{record.PrjFN}];
        if (slot == 0) {
            slot = i + 1;
            continue;
        }
        if (list[size_t(slot - 1)].FirstOfName < 0) {
            list[size_t(slot - 1)].FirstOfName = slot - 1;
            shared.push_back(slot - 1);
        }
        record.FirstOfName = slot - 1;
        shared.push_back(i);
    }

    // Names that differ in letter case are one file only where the disk does not tell case
    // apart, which nothing here shows: those the dumps make exactly alike are told of.
    std::sort(shared.begin(), shared.end());
    QStringList names;
    QHash<QString, QStringList> folders;
    for (int i : shared) {
        const TPlatformRecord& record = list[size_t(i)];
        QStringList& named = folders[record.PrjFN];
        if (named.isEmpty())
            names.append(record.PrjFN);
        named.append(QuotedFolder(record));
    }
    QStringList warnings;
    for (const QString& name : std::as_const(names)) {
        const QStringList& named = folders[name];
        if (named.size() > 1)
            warnings.append(SharedNameWarning(name, named));
    }
    return warnings;
}
