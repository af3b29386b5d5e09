#include "projectscan.h"

#include "filesystem.h"
#include "fmaincore.h"
#include "frontend.h"
#include "iopool.h"
#include "paths.h"
#include "platformscan.h"
#include "projectfile.h"
#include "textrules.h"

#include <QHash>
#include <QStringBuilder>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

bool HasProjectExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || name.size() - dot != 4)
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
// once and always the first still unmatched one in folder order, as a front-to-back search
// of a shrinking list would; the cost stays linear in catalogue plus listing.
class TListingIndex
{
public:
    explicit TListingIndex(const QStringList& listing)
        : m_next(size_t(listing.size()), -1), m_taken(size_t(listing.size()))
    {
        // All folded names in one text, which the hash keys view.
        std::vector<qsizetype> offsets;
        offsets.reserve(size_t(listing.size()) + 1);
        offsets.push_back(0);
        qsizetype total = 0;
        for (const QString& name : listing)
            total += name.size();
        m_keys.reserve(total);
        for (const QString& name : listing) {
            m_keys += m_folder.Fold(name);
            offsets.push_back(m_keys.size());
        }
        m_first.reserve(listing.size());
        for (qsizetype i = listing.size() - 1; i >= 0; --i) {
            const qsizetype from = offsets[size_t(i)];
            const QStringView key = QStringView(m_keys).sliced(from, offsets[size_t(i) + 1] - from);
            const auto it = m_first.find(key);
            if (it == m_first.end()) {
                m_first.insert(key, i);
            } else {
                m_next[size_t(i)] = it.value();
                it.value() = i;
            }
        }
    }

    // Position of the first unmatched name equal to name, now matched; -1 when there is none.
    qsizetype Take(const QString& name)
    {
        const auto it = m_first.find(m_folder.Fold(name));
        if (it == m_first.end() || it.value() < 0)
            return -1;
        const qsizetype pos = it.value();
        it.value() = m_next[size_t(pos)];
        m_taken[size_t(pos)] = true;
        return pos;
    }

    TListingIndex(const TListingIndex&) = delete;
    TListingIndex& operator=(const TListingIndex&) = delete;

    bool IsTaken(qsizetype pos) const { return m_taken[size_t(pos)]; }

private:
    TCaseFolder m_folder;
    QString m_keys;
    // Per folded name its first unmatched position; the later ones chain through m_next.
    QHash<QStringView, qsizetype> m_first;
    std::vector<qsizetype> m_next;
    std::vector<bool> m_taken;
};

// The start address the table gives for the file's camera; false when it does not read.
bool TableStart(const TFMainCore& core, const QString& prjFN, qint64& start)
{
    if (core.sFwStart.isEmpty())
        return false;
    return TryReadFwStart(core.sFwStart, core.FindFwStartIndex(prjFN), start);
}

// A project file as the comparison reads it.
struct TProjectRead
{
    QByteArray Bytes;
    TFileStamp Stamp = 0;
};

// The project file at path, as the comparison reads it; nothing when it is not to be
// compared.
TProjectRead ReadProjectToCompare(const TFileSystem& fs, const QString& path,
                                  const TPlatformRecord& record)
{
    // No file can hold this folder (the writer refuses it), so no file is outdated for it
    // either: comparing would find the WORKDIR line different on every scan. A held entry's
    // file is never written.
    if (HasLineBreak(record.WorkDir) || record.Hold != THold::None)
        return {};
    TProjectRead read;
    read.Bytes = fs.ReadAll(path, &read.Stamp);
    return read;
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

// Records in the entry how the project file folder + name, whose text is given, differs from
// what would be written for it now. Lines that do not read as expected count for nothing,
// but a missing field raises.
template <typename View>
void CompareProjectText(const TFMainCore& core, QStringView folder, QStringView name, View text,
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
                record.UpdateWorkDir = workDir != record.WorkDir;
        } else if (keyword == "SEGMENT"_L1) {
            qint64 start = 0;
            if (!TryReadHex(field(3), start) || start < 0)
                return;
            record.FirmStart = start;
            qint64 tableStart = 0;
            if (TableStart(core, record.PrjFN, tableStart) && tableStart != start) {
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

// The same for the file's bytes (see ReadProjectToCompare; empty when not read): plain ASCII
// without quotes, as the writer makes every file, is looked at as it stands, anything else
// decoded first.
void CompareProjectFile(const TFMainCore& core, QStringView folder, QStringView name,
                        const QByteArray& bytes, TPlatformRecord& record)
{
    const std::optional<QLatin1StringView> ascii = AsciiProjectBody(bytes);
    if (ascii && !ascii->contains(u'"'))
        CompareProjectText(core, folder, name, *ascii, record);
    else
        CompareProjectText(core, folder, name, QStringView(DecodeProjectBody(bytes)), record);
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
    const TFolderListing listing = fs.ListFolder(prefix, true);
    for (const TDirEntry& entry : listing.Entries) {
        if (entry.IsFolder)
            continue;
        if (!entry.Unknown.isEmpty()) {
            if (unknown && HasProjectExtension(entry.Name))
                unknown->push_back({prefix + entry.Name, entry.Unknown});
            continue;
        }
        if (HasProjectExtension(entry.Name))
            list.append(entry.Name);
        else if (entry.Name.startsWith(u'.'))
            fs.RemoveSaveLeftover(prefix, entry.Name);
    }
    return listing.Undecodable;
}

bool TFMainCore::ScanProjects()
{
    QStringList listing;
    TUnknownEntries unknown;
    const int undecodable =
        FindProjectFiles(m_fileSystem, PlatformInfo.ProjectPath, listing, &unknown);
    if (undecodable > 0)
        m_frontEnd.ShowWarning(
            UndecodableNamesWarning(WithTrailingSep(PlatformInfo.ProjectPath), undecodable));
    if (!unknown.empty()) {
        THeldNames unknownFiles;
        for (const TUnknownEntry& entry : unknown) {
            m_frontEnd.ShowWarning(UnknownEntryWarning(entry));
            unknownFiles.AddName(
                QStringView(entry.Path).sliced(entry.Path.lastIndexOf(kPathSep) + 1));
        }
        // A dump whose project file is such an entry has a file of its own that nothing can be
        // said of: it is neither absent nor to be written.
        for (TPlatformRecord& record : PlatformList) {
            if (record.Hold == THold::None && unknownFiles.Holds(record.PrjFN))
                record.Hold = THold::UnknownEntry;
        }
    }
    if (listing.isEmpty())
        return true;

    TListingIndex index(listing);
    const int total = int(PlatformList.size());
    // Matching depends on nothing read, so it is done first, and the files are read ahead.
    std::vector<qsizetype> matched(size_t(total), -1);
    for (int i = 0; i < total; ++i) {
        if (!PlatformList[size_t(i)].PrjFN.isEmpty())
            matched[size_t(i)] = index.Take(PlatformList[size_t(i)].PrjFN);
    }
    const auto pathOf = [this, &listing](qsizetype pos) -> QString {
        return QStringView(PlatformInfo.ProjectPath) % listing[pos];
    };
    TIoPool pool(m_ioDepth, m_fileSystem.StorageOf(PlatformInfo.ProjectPath));
    TOrderedFetch<TProjectRead> reads(pool, total, [&](int i) {
        const qsizetype pos = matched[size_t(i)];
        return pos < 0 ? TProjectRead()
                       : ReadProjectToCompare(m_fileSystem, pathOf(pos), PlatformList[size_t(i)]);
    });
    const qsizetype rootLength = WithTrailingSep(PlatformInfo.PlatformPath).size();
    for (int i = 0; i < total; ++i) {
        TPlatformRecord& record = PlatformList[size_t(i)];
        m_frontEnd.ShowProgress(TWork::ProjectScan, i, total,
                                FirstFolder(QStringView(record.WorkDir).mid(rootLength)));
        if (StopRequested())
            return false;
        const qsizetype pos = matched[size_t(i)];
        if (pos < 0) {
            reads.Take(i);
            continue;
        }
        record.PrjFN = listing[pos];
        record.ExistPrjFN = true;
        const TProjectRead read = reads.Take(i);
        record.PrjStamp = read.Stamp;
        if (record.Hold == THold::None)
            CompareProjectFile(*this, PlatformInfo.ProjectPath, listing[pos], read.Bytes, record);
    }

    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (index.IsTaken(i))
            continue;
        TPlatformRecord orphan;
        orphan.PrjFN = listing[i];
        orphan.ExistPrjFN = true;
        // Its dump may lie behind a camera or version entry that could not be told.
        if (m_heldNames.Holds(orphan.PrjFN))
            orphan.Hold = THold::UnknownEntry;
        PlatformList.push_back(std::move(orphan));
    }
    return true;
}
