#include "catalogue/projectscan.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/textrules.h"
#include "catalogue/catalogue.h"
#include "catalogue/listingindex.h"
#include "catalogue/platformscan.h"
#include "catalogue/sharednames.h"
#include "fs/filesystem.h"
#include "projectfile/asciilines.h"
#include "projectfile/projectfile.h"
#include "starttable/fwstart.h"
#include "work/frontend.h"
#include "work/iopool.h"
#include "work/workcontext.h"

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
        if (keyword == kWorkDirKeyword) {
            const View workDir = field(1);
            if (!workDir.isEmpty())
                record.UpdateWorkDir =
                    workDir != record.WorkDir && !FieldsJoinTo(fields, record.WorkDir);
        } else if (keyword == kSegmentKeyword) {
            qint64 start = 0;
            if (!TryReadHex(field(3), start) || start < 0)
                return;
            record.FirmStart = start;
            qint64 tableStart = 0;
            if (table.TableStart(record.PrjFN, tableStart) && tableStart != start) {
                record.FirmStart = tableStart;
                record.UpdateFirmStart = true;
            }
        } else if (keyword == kSearchKeyword) {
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
