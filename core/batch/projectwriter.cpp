#include "batch/projectwriter.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/textrules.h"
#include "batch/replacedfiles.h"
#include "catalogue/catalogue.h"
#include "fs/fileerrors.h"
#include "fs/filestamp.h"
#include "fs/filesystem.h"
#include "projectfile/projectfile.h"
#include "starttable/fwstart.h"
#include "work/frontend.h"
#include "work/workcontext.h"

#include <QStringBuilder>

#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// The operating system the dump was built for, told by the text at offset 4 or 8; empty
// when neither is there.
QString ReadOsName(const TFileSystem& fs, const QString& dumpPath)
{
    char head[16] = {};
    const qint64 got = fs.ReadHead(dumpPath, head, sizeof head);
    // The scan saw a dump here; if it has gone or turned into a folder since, the command
    // cannot go on with this entry.
    if (got < 0)
        throw OpenFileError(GoneAsFileFault(dumpPath));
    if (got >= 12 && std::memcmp(head + 4, "gaonisoy", 8) == 0)
        return u"dry"_s;
    if (got >= 16 && std::memcmp(head + 8, "Copyrigh", 8) == 0)
        return u"vx"_s;
    return QString();
}

// What the writer gives for an entry whose file it leaves as it is: the error line with its
// reason in brackets, and the reason alone.
TProjectWrite Refused(const QString& prjFN, const QString& reason)
{
    return {
        .Counts = true, .Save = {}, .Line = ProjectFileErrorLine(prjFN, reason), .Reason = reason};
}

const QString kTooLarge = QStringLiteral("too large to be read");

void AddChange(QString& description, const QString& item)
{
    if (!description.isEmpty())
        description += u", "_s;
    description += item;
}

// Writes the content beside the file; for a name that other entries have too, with what a
// later save of that name knows the file by (TSharedFiles).
TStagedSave StageContent(TFileSystem& fs, const TPlatformRecord& rec, const QString& path,
                         const QByteArray& content)
{
    TStagedSave save = fs.StageSave(path, content);
    if (rec.FirstOfName >= 0)
        save.KeepPlacedStamp(ContentDigest(content));
    return save;
}

// What writing one project file reads and writes beside it, whatever is there by then.
TProjectWrite StageProjectContent(TFileSystem& fs, const TPlatformRecord& rec, const QString& path,
                                  qint64 start, bool updateMode)
{
    const QString osName = ReadOsName(fs, rec.WorkDir % QStringView(kDumpFileName));
    // Wraps instead of overflowing, so a start near the top of the range is refused below.
    const qint64 end =
        static_cast<qint64>(static_cast<quint64>(start) + static_cast<quint64>(rec.FirmSize));
    if (start < 0 || end <= 0 || osName.isEmpty()) {
        if (osName.isEmpty())
            return Refused(rec.PrjFN, u"Unknown OS"_s);
        return {.Counts = true,
                .Save = {},
                .Line = ProjectFileErrorLine(rec.PrjFN),
                .Reason = u"start or end out of range"_s};
    }
    const bool anyChange = rec.UpdateWorkDir || rec.UpdateFirmSize || rec.UpdateFirmStart;
    if (!(updateMode && anyChange)) {
        return {.Counts = true,
                .Save = StageContent(fs, rec, path,
                                     EncodeProjectText(FreshProjectLines(rec.WorkDir, start, end))),
                .Line = u"Write Projectfile: " % rec.PrjFN % u" [os: " % osName % u"; start: 0x" %
                        FormatAddress(start) % u']',
                .Reason = {}};
    }
    TProjectText text;
    try {
        text = LoadProjectFile(fs, path);
    } catch (const TFileOpenError& e) {
        // It grew past any file of ours since the scan read it: left as it is.
        if (e.Fault().Kind != TFaultKind::TooLarge)
            throw;
        return Refused(rec.PrjFN, kTooLarge);
    }
    // Writing back would lose or alter what we could not read faithfully.
    if (!text.RoundTrips)
        return Refused(rec.PrjFN, u"cannot be written back unchanged"_s);
    QString description;
    for (qsizetype i = 0; i < text.Lines.size(); ++i) {
        QString& line = text.Lines[i];
        const QString keyword = TLineFields(line).At(0, path, int(i + 1)).toString();
        if (rec.UpdateWorkDir && keyword == kWorkDirKeyword) {
            line = WorkDirLine(rec.WorkDir);
            AddChange(description, u"Work Dir"_s);
        } else if (rec.UpdateFirmStart && keyword == kSegmentKeyword) {
            line = SegmentLine(start);
            AddChange(description, u"Firm Start: 0x"_s + FormatAddress(start));
        } else if ((rec.UpdateFirmSize || rec.UpdateFirmStart) && keyword == kSearchKeyword) {
            line = SearchLine(start, end);
            if (rec.UpdateFirmSize)
                AddChange(description, u"Firm Size"_s);
        }
    }
    return {.Counts = true,
            .Save = StageContent(fs, rec, path, EncodeProjectText(text.Lines)),
            .Line = u"Update Projectfile: " % rec.PrjFN % u" [" % description % u']',
            .Reason = {}};
}

// The file-system part of writing one project file, made on an I/O thread when there are
// several: it reads what it needs and writes the new content beside the file, and gives the
// save to put in place with its log line, or only the line that says why nothing is saved.
TProjectWrite StageProjectFile(TFileSystem& fs, const TPlatformRecord& rec, const QString& path,
                               qint64 start, bool updateMode)
{
    TProjectWrite write = StageProjectContent(fs, rec, path, start, updateMode);
    // The scan's word on the file is what the batch acts on: a file that appeared since it
    // found none, or changed since it read it, is not replaced.
    TSaveCondition condition;
    if (!rec.ExistPrjFN)
        condition.Kind = TSaveCondition::TKind::Absent;
    else if (rec.PrjStamp.IsSet())
        condition = {TSaveCondition::TKind::Unchanged, rec.PrjStamp};
    write.Save.SetCondition(condition);
    return write;
}

} // namespace

QString ProjectFileErrorLine(const QString& prjFN, const QString& reason)
{
    const QString line = u"ERROR Projectfile: " % prjFN;
    return reason.isEmpty() ? line : line % u" [" % reason % u']';
}

TProjectWriter::TProjectWriter(const TWorkContext& context, const TCatalogue& catalogue,
                               const TFwStart& fwStart, bool updateMode)
    : m_context(context), m_catalogue(catalogue), m_fwStart(fwStart), m_updateMode(updateMode),
      m_shared(catalogue.PlatformList())
{}

TProjectWriter::TPlanned TProjectWriter::Plan(int index) const
{
    TPlanned planned;
    TProjectWrite& write = planned.Ready;
    write.Counts = !m_updateMode;
    const TPlatformList& list = m_catalogue.PlatformList();
    if (index < 0 || index >= qsizetype(list.size()))
        return planned;
    const TPlatformRecord& rec = list[size_t(index)];
    if (rec.WorkDir.isEmpty() || rec.PrjFN.isEmpty())
        return planned;
    // The scan told of these already; a file it could not judge is no error of the batch's.
    if (rec.Hold == THold::UnknownEntry) {
        write.Counts = false;
        return planned;
    }
    if (rec.Hold == THold::UnreadableDump) {
        write = Refused(rec.PrjFN, u"dump cannot be read"_s);
        return planned;
    }
    if (rec.Hold == THold::LargeProjectFile) {
        write = Refused(rec.PrjFN, kTooLarge);
        return planned;
    }
    const bool anyChange = rec.UpdateWorkDir || rec.UpdateFirmSize || rec.UpdateFirmStart;
    if (m_updateMode && rec.ExistPrjFN && !anyChange)
        return planned;

    // The folder is written as one line of the file: a line break in it would cut the line,
    // and every later Update would find the file outdated and add to it.
    if (HasLineBreak(rec.WorkDir)) {
        write = Refused(rec.PrjFN, u"line break in folder name"_s);
        return planned;
    }

    qint64 start = rec.FirmStart;
    if (!(m_updateMode && rec.UpdateFirmSize)) {
        // The table is never empty after start-up; should it be, it has no start to give.
        const QStringList& table = m_fwStart.sFwStart();
        start = table.isEmpty() ? ReadHexStrict(QStringView())
                                : ReadFwStartStrict(table, m_fwStart.FindFwStartIndex(rec.PrjFN));
    }
    write.Counts = true;
    QString path = QStringView(m_catalogue.ProjectPath()) % rec.PrjFN;
    // The catalogue stays as it is while a batch runs: the work reads the entry where it lies.
    planned.Work = [this, &rec, path = std::move(path), start](TProjectWrite& staged) {
        staged = StageProjectFile(m_context.FileSystem(), rec, path, start, m_updateMode);
    };
    return planned;
}

TBatchOutcome TProjectWriter::Finish(int index, TProjectWrite& write, TReplacedFiles* replaced)
{
    const TPlatformList& list = m_catalogue.PlatformList();
    if (index < 0 || index >= qsizetype(list.size()))
        return write.Counts ? TBatchOutcome::Failed : TBatchOutcome::None;
    const TPlatformRecord& rec = list[size_t(index)];
    // The file under its name is held for another entry, which told of it.
    if (!m_shared.MayWrite(rec))
        return TBatchOutcome::None;
    bool written = false;
    if (write.Save.IsStaged()) {
        std::unique_ptr<TFileHold> old;
        if (replaced && write.Save.Condition().Kind != TSaveCondition::TKind::Absent)
            old = replaced->Hold(write.Save.Target());
        try {
            m_shared.Commit(m_context.FileSystem(), rec, write.Save);
            written = true;
        } catch (const TFileChangedError& e) {
            // Only this file is concerned, and it is left as it is: the batch goes on.
            write = Refused(rec.PrjFN, e.Brief());
        }
        if (replaced)
            replaced->LetGo(std::move(old));
    }
    if (!write.Line.isEmpty())
        m_context.FrontEnd().AppendLog(write.Line);
    if (written)
        return m_updateMode && IsOutdated(rec) ? TBatchOutcome::Patched : TBatchOutcome::Written;
    return write.Counts ? TBatchOutcome::Failed : TBatchOutcome::None;
}
