#include "catalogue/projectscan.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/textrules.h"
#include "catalogue/catalogue.h"
#include "catalogue/platformscan.h"
#include "catalogue/sharednames.h"
#include "fs/filesystem.h"
#include "projectfile/asciilines.h"
#include "projectfile/projectfile.h"
#include "starttable/fwstart.h"
#include "work/frontend.h"
#include "work/iopool.h"
#include "work/workcontext.h"

#include <QHash>
#include <QScopeGuard>
#include <QStringBuilder>

#include <cstring>
#include <exception>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool HasProjectExtension(const QString& name)
{
    // The last dot is the fourth unit from the end exactly when that one is a dot and the
    // three after it are the letters, none of them a dot.
    const qsizetype dot = name.size() - 4;
    if (dot < 0 || name[dot] != u'.')
        return false;
    // Only A-Z count as letters of either case.
    const auto is = [&name](qsizetype i, char16_t lower) {
        const char16_t u = name[i].unicode();
        return u == lower || u == lower - 32;
    };
    return is(dot + 1, u'p') && is(dot + 2, u'r') && is(dot + 3, u'j');
}

// A name folded for comparison without regard to letter case. Case-folded keys agree with
// QString's case-insensitive comparison, code point by code point; for ASCII, folding is
// lower-casing A-Z, done here without a string of its own per name.
class TCaseFolder
{
public:
    QStringView Fold(QStringView name)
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
    explicit TListingIndex(const QStringList& listing)
        : m_listing(listing), m_taken(size_t(listing.size()))
    {
        // Whether the order holds is checked, not assumed.
        m_sorted = true;
        for (qsizetype i = 0; i < listing.size() && m_sorted; ++i) {
            m_sorted = IsAscii(QStringView(listing[i])) &&
                       (i == 0 || !UpperLess(listing[i], listing[i - 1]));
        }
        if (!m_sorted)
            Chain();
    }

    // Position of the first unmatched name that is name as it stands, now matched; -1 when
    // there is none. others tells whether unmatched names equal to it but for letter case are
    // listed.
    qsizetype TakeExact(const QString& name, bool& others)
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

    // Position of the first unmatched name equal to name without regard to letter case, now
    // matched; -1 when there is none.
    qsizetype Take(const QString& name)
    {
        return Mark(FirstAlike(name, [this](qsizetype pos) { return !m_taken[size_t(pos)]; }));
    }

    // A matched position whose name equals the one at pos but for letter case; -1 when there
    // is none.
    qsizetype TakenAlike(qsizetype pos)
    {
        return FirstAlike(m_listing[pos], [this](qsizetype at) { return m_taken[size_t(at)]; });
    }

    TListingIndex(const TListingIndex&) = delete;
    TListingIndex& operator=(const TListingIndex&) = delete;

    bool IsTaken(qsizetype pos) const { return m_taken[size_t(pos)]; }

private:
    qsizetype Size() const { return qsizetype(m_taken.size()); }

    static char16_t Upper(QChar c)
    {
        const char16_t u = c.unicode();
        return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
    }

    // Whether a sorts before b when both are upper-cased, as listings sort plain ASCII names.
    // Names that fold alike upper-case alike, so they lie side by side in such a listing.
    static bool UpperLess(QStringView a, QStringView b)
    {
        const qsizetype n = std::min(a.size(), b.size());
        qsizetype i = 0;
        // Neighbours in a listing mostly begin alike, unit for unit: skipped four at a time.
        for (; i + 4 <= n; i += 4) {
            quint64 x;
            quint64 y;
            std::memcpy(&x, a.utf16() + i, sizeof x);
            std::memcpy(&y, b.utf16() + i, sizeof y);
            if (x != y)
                break;
        }
        for (; i < n; ++i) {
            if (Upper(a[i]) != Upper(b[i]))
                return Upper(a[i]) < Upper(b[i]);
        }
        return a.size() < b.size();
    }

    // Whether two names of plain ASCII fold alike; mostly they are the same as they stand.
    static bool SameLetters(QStringView a, QStringView b)
    {
        if (a.size() != b.size())
            return false;
        if (a == b)
            return true;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (Upper(a[i]) != Upper(b[i]))
                return false;
        }
        return true;
    }

    qsizetype Mark(qsizetype pos)
    {
        if (pos >= 0) {
            m_taken[size_t(pos)] = true;
            m_cursor = pos + 1;
        }
        return pos;
    }

    // The first of the listed positions whose names fold like name, in listing order, that
    // accept takes; -1 when it takes none.
    template <typename F> qsizetype FirstAlike(const QString& name, F&& accept)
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
        for (qsizetype pos = RunStart(key); pos < Size() && SameLetters(m_listing[pos], key);
             ++pos) {
            if (accept(pos))
                return pos;
        }
        return -1;
    }

    // The first position of the run of names that fold like key, or where it would begin.
    // The run mostly begins at the cursor, right after the name last taken.
    qsizetype RunStart(QStringView key) const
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
    qsizetype LowerBound(QStringView key) const
    {
        const auto before = [this, key](qsizetype pos) { return UpperLess(m_listing[pos], key); };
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

    QStringView Key(qsizetype pos) const
    {
        const qsizetype from = m_offsets[size_t(pos)];
        return QStringView(m_keys).sliced(from, m_offsets[size_t(pos) + 1] - from);
    }

    // Per folded name its first position; the later ones chain through m_next. The folded
    // names lie in one text, which the keys view.
    void Chain()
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

// Whether the comparison reads the entry's file. No file can hold a folder with a line break
// (the writer refuses it), so no file is outdated for it either: comparing would find the
// WORKDIR line different on every scan. A held entry's file is never written.
bool IsToBeCompared(const TPlatformRecord& record)
{
    return record.Hold == THold::None && !HasLineBreak(record.WorkDir);
}

// Calls f with the fields of each line of the text.
template <typename F> void ForEachLineFields(QStringView text, F&& f)
{
    ForEachLineView(text, [&f](QStringView line) { f(TLineFields(line)); });
}

template <typename F> void ForEachLineFields(QLatin1StringView text, F&& f)
{
    ForEachAsciiLine(text, f);
}

// Whether the read failed only because the file is larger than any the writer makes; the
// entry then holds it, and the warning names it. Such a file is none of ours to compare,
// patch or replace, and like a dump that cannot be read it does not end the others' scan.
bool HoldsLargeFile(const std::exception_ptr& error, TPlatformRecord& record, TFrontEnd& frontEnd)
{
    try {
        std::rethrow_exception(error);
    } catch (const TFileOpenError& e) {
        if (e.Fault().Kind != TFaultKind::TooLarge)
            return false;
        record.Hold = THold::LargeProjectFile;
        frontEnd.ShowWarning(e.Message() + u" It is left as it is."_s);
        return true;
    } catch (...) {
        return false;
    }
}

// Whether the fields from 1 on, joined back by commas, give the folder: the writer puts the
// folder after "WORKDIR," as it is, so a folder with a comma comes back in several fields.
template <typename Fields> bool FieldsJoinTo(const Fields& fields, QStringView folder)
{
    qsizetype at = 0;
    for (int i = 1; i < fields.Count(); ++i) {
        if (i > 1) {
            if (at == folder.size() || folder[at] != u',')
                return false;
            ++at;
        }
        const auto field = fields.At(i, QString(), 0);
        if (field.size() > folder.size() - at || field != folder.sliced(at, field.size()))
            return false;
        at += field.size();
    }
    return at == folder.size();
}

// Records in the entry how the project file folder + name, whose text is given, differs from
// what would be written for it now. Lines that do not read as expected count for nothing,
// but a missing field raises.
template <typename View>
void CompareProjectText(const TFwStart& table, QStringView folder, QStringView name, View text,
                        TPlatformRecord& record)
{
    int lineNumber = 0;
    ForEachLineFields(text, [&](const auto& fields) {
        ++lineNumber;
        // The path is made only for the error that names it.
        const auto field = [&](int index) {
            return index < fields.Count() ? fields.At(index, QString(), lineNumber)
                                          : fields.At(index, folder % name, lineNumber);
        };
        const View keyword = field(0);
        if (keyword == "WORKDIR"_L1) {
            const View workDir = field(1);
            if (!workDir.isEmpty())
                record.UpdateWorkDir =
                    workDir != record.WorkDir && !FieldsJoinTo(fields, record.WorkDir);
        } else if (keyword == "SEGMENT"_L1) {
            qint64 start = 0;
            if (!TryReadHex(field(3), start) || start < 0)
                return;
            record.FirmStart = start;
            qint64 tableStart = 0;
            if (table.TableStart(record.PrjFN, tableStart) && tableStart != start) {
                record.FirmStart = tableStart;
                record.UpdateFirmStart = true;
            }
        } else if (keyword == "SEARCH"_L1) {
            qint64 start = 0;
            qint64 end = 0;
            if (!TryReadHex(field(1), start) || start < 0)
                return;
            if (!TryReadHex(field(2), end) || end <= start)
                return;
            // Only a range that begins at the start we hold can tell whether the size is
            // still right; any other range leaves no start of the file worth keeping.
            if (record.FirmStart != start)
                record.FirmStart = -1;
            else if (record.FirmSize != end - start)
                record.UpdateFirmSize = true;
        }
    });
}

// The same for the file's bytes (empty when not read: see IsToBeCompared): plain ASCII
// without quotes, as the writer makes every file, is looked at as it stands, anything else
// decoded first.
void CompareProjectFile(const TFwStart& table, QStringView folder, QStringView name,
                        const QByteArray& bytes, TPlatformRecord& record)
{
    const std::optional<QLatin1StringView> ascii = AsciiProjectBody(bytes);
    if (ascii && (ascii->isEmpty() || !std::memchr(ascii->data(), '"', size_t(ascii->size()))))
        CompareProjectText(table, folder, name, *ascii, record);
    else
        CompareProjectText(table, folder, name, QStringView(DecodeProjectBody(bytes)), record);
}

// An entry's match in the project folder's listing, and what its file told when it was read
// and compared, on a pool thread when there are several.
struct TProjectRead
{
    qsizetype Pos = -1;    // in the listing; -1 when nothing matched
    TFileStamp Stamp = {}; // none when the file could not be read
    // The record's fields as the comparison left them.
    qint64 FirmStart = -1;
    bool UpdateWorkDir = false;
    bool UpdateFirmSize = false;
    bool UpdateFirmStart = false;
};

// Reads the file name of folder matched to the record and compares it; the record itself is
// left to the taker, which may be showing it meanwhile. What the comparison found up to a line
// it could not take stays in read beside the error.
void ReadAndCompare(const TFileSystem& fs, const TFwStart& table, const QString& folder,
                    const QString& name, TPlatformRecord record, TProjectRead& read)
{
    const auto keep = qScopeGuard([&] {
        read.FirmStart = record.FirmStart;
        read.UpdateWorkDir = record.UpdateWorkDir;
        read.UpdateFirmSize = record.UpdateFirmSize;
        read.UpdateFirmStart = record.UpdateFirmStart;
    });
    read.Stamp = {};
    const QByteArray bytes =
        fs.ReadAll(TJoinedPath{folder, name}.View(), &read.Stamp, kMaxProjectFileSize);
    // The name as the folder has it, as the table is searched by.
    record.PrjFN = name;
    CompareProjectFile(table, folder, name, bytes, record);
}

// Each entry's position in the listing, -1 for none. Every name is first looked for as it
// stands, and only then, for the entries still without a file, without regard to letter case:
// no entry takes the file that bears another entry's name exactly.
std::vector<qsizetype> MatchEntries(TListingIndex& index, const TPlatformList& list)
{
    std::vector<qsizetype> matches(list.size(), -1);
    std::vector<size_t> inOtherCase;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].PrjFN.isEmpty())
            continue;
        bool others = false;
        matches[i] = index.TakeExact(list[i].PrjFN, others);
        if (matches[i] < 0 && others)
            inOtherCase.push_back(i);
    }
    for (size_t i : inOtherCase)
        matches[i] = index.Take(list[i].PrjFN);
    return matches;
}

QString CaseTwinWarning(const QString& folder, const QString& matched, const QString& twin)
{
    return QStringLiteral("The project files \"%1\" and \"%2\" have names that differ only "
                          "in letter case: the first is taken for its dump, and the second is "
                          "kept as it is, not deleted as an orphan.")
        .arg(folder + matched, folder + twin);
}

} // namespace

int FindProjectFiles(TFileSystem& fs, const QString& folder, QStringList& list,
                     TUnknownEntries* unknown)
{
    // No folder chosen yet: listing the file-system root or the working folder in its place
    // would match whatever project files happen to lie there.
    if (folder.isEmpty())
        return 0;
    const QString prefix = WithTrailingSep(folder);
    TFolderListing listing = fs.ListFolder(prefix, true);
    list.reserve(list.size() + qsizetype(listing.Entries.size()));
    for (TDirEntry& entry : listing.Entries) {
        if (entry.IsFolder)
            continue;
        if (!entry.Unknown.isEmpty()) {
            if (unknown && HasProjectExtension(entry.Name))
                unknown->push_back({prefix + entry.Name, entry.Unknown});
            continue;
        }
        if (HasProjectExtension(entry.Name))
            list.append(std::move(entry.Name));
        else if (entry.Name.startsWith(u'.'))
            fs.RemoveSaveLeftover(prefix, entry.Name);
    }
    return listing.Undecodable;
}

TProjectListing ListProjectFolder(TFileSystem& fs, const QString& folder)
{
    TProjectListing listing;
    listing.Undecodable = FindProjectFiles(fs, folder, listing.Names, &listing.Unknown);
    return listing;
}

bool TCatalogue::ScanProjects()
{
    return ScanProjects(ListProjectFolder(FileSystem(), m_platformInfo.ProjectPath));
}

bool TCatalogue::ScanProjects(TProjectListing taken)
{
    for (const QString& warning : MarkSharedNames(m_platformList))
        FrontEnd().ShowWarning(warning);
    QStringList& listing = taken.Names;
    const TUnknownEntries& unknown = taken.Unknown;
    const int undecodable = taken.Undecodable;
    if (undecodable > 0)
        FrontEnd().ShowWarning(
            UndecodableNamesWarning(WithTrailingSep(m_platformInfo.ProjectPath), undecodable));
    if (!unknown.empty()) {
        THeldNames unknownFiles;
        for (const TUnknownEntry& entry : unknown) {
            FrontEnd().ShowWarning(UnknownEntryWarning(entry));
            unknownFiles.AddName(
                QStringView(entry.Path).sliced(entry.Path.lastIndexOf(kPathSep) + 1));
        }
        // A dump whose project file is such an entry has a file of its own that nothing can be
        // said of: it is neither absent nor to be written.
        for (TPlatformRecord& record : m_platformList) {
            if (record.Hold == THold::None && unknownFiles.Holds(record.PrjFN))
                record.Hold = THold::UnknownEntry;
        }
    }
    if (listing.isEmpty())
        return true;

    TListingIndex index(listing);
    const std::vector<qsizetype> matches = MatchEntries(index, m_platformList);
    const int total = int(m_platformList.size());
    // Matching depends on nothing read: the matched entries' files are read and compared
    // ahead.
    TIoPool pool(m_context.IoDepthForJob(), FileSystem().StorageOf(m_platformInfo.ProjectPath),
                 m_context.ThreadRefusedNotice());
    using TReads = TOrderedPipeline<TProjectRead>;
    TReads reads(pool, total, [&](int i) {
        TReads::TPlanned planned;
        const TPlatformRecord& record = m_platformList[size_t(i)];
        const qsizetype pos = matches[size_t(i)];
        planned.Ready.Pos = pos;
        if (pos >= 0 && IsToBeCompared(record))
            planned.Work = [this, &listing, pos, record](TProjectRead& read) {
                ReadAndCompare(FileSystem(), m_fwStart, m_platformInfo.ProjectPath,
                               std::as_const(listing)[pos], record, read);
            };
        return planned;
    });
    const qsizetype rootLength = WithTrailingSep(m_platformInfo.PlatformPath).size();
    for (int i = 0; i < total; ++i) {
        TPlatformRecord& record = m_platformList[size_t(i)];
        FrontEnd().ShowProgress(TWork::ProjectScan, i, total,
                                FirstFolder(QStringView(record.WorkDir).mid(rootLength)));
        if (m_context.StopRequested())
            return false;
        const auto [read, error] = reads.Take(i);
        if (read.Pos < 0)
            continue;
        // The name as the folder has it; the index still reads the listing.
        record.PrjFN = std::as_const(listing)[read.Pos];
        record.ExistPrjFN = true;
        // A file that was read keeps what its comparison found, up to a line it could not take.
        if (read.Stamp.IsSet()) {
            record.PrjStamp = read.Stamp;
            record.FirmStart = read.FirmStart;
            record.UpdateWorkDir = read.UpdateWorkDir;
            record.UpdateFirmSize = read.UpdateFirmSize;
            record.UpdateFirmStart = read.UpdateFirmStart;
        }
        if (error && !HoldsLargeFile(error, record, FrontEnd()))
            std::rethrow_exception(error);
    }

    // The orphans after the entries, in one block of the size they need, each with its
    // stamp, so that the batch deletes it only while it is still the file seen here. One gone
    // by then is no orphan. Its dump may lie behind a camera or version entry that could not
    // be told: then it is held, and never deleted. So is one whose name a matched file has in
    // other letters (its twin).
    std::vector<qsizetype> orphans;
    std::vector<qsizetype> twins;
    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (!index.IsTaken(i)) {
            orphans.push_back(i);
            twins.push_back(index.TakenAlike(i));
        }
    }
    m_platformList.reserve(m_platformList.size() + orphans.size());
    TOrderedFetch<TFileStamp> stamps(pool, int(orphans.size()), [&](int o) {
        const QString& name = std::as_const(listing)[orphans[size_t(o)]];
        if (m_heldNames.Holds(name) || twins[size_t(o)] >= 0)
            return TFileStamp{};
        return FileSystem().StampFile(TJoinedPath{m_platformInfo.ProjectPath, name}.View(),
                                      kMaxProjectFileSize);
    });
    for (int o = 0; o < int(orphans.size()); ++o) {
        TPlatformRecord orphan;
        orphan.PrjFN = listing[orphans[size_t(o)]];
        orphan.ExistPrjFN = true;
        try {
            orphan.PrjStamp = stamps.Take(o);
        } catch (...) {
            if (!HoldsLargeFile(std::current_exception(), orphan, FrontEnd()))
                throw;
        }
        if (m_heldNames.Holds(orphan.PrjFN)) {
            orphan.Hold = THold::UnknownEntry;
        } else if (const qsizetype twin = twins[size_t(o)]; twin >= 0) {
            // Its name is a dump's in other letters: that dump is not gone, and which of the
            // two files was meant for it nothing tells, so neither is deleted on this evidence.
            orphan.Hold = THold::CaseTwin;
            FrontEnd().ShowWarning(CaseTwinWarning(WithTrailingSep(m_platformInfo.ProjectPath),
                                                   listing[twin], orphan.PrjFN));
        } else if (orphan.Hold == THold::None && !orphan.PrjStamp.IsSet()) {
            continue;
        }
        m_platformList.push_back(std::move(orphan));
    }
    return true;
}
