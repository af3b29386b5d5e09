#include "base/errors.h"
#include "base/paths.h"
#include "base/textrules.h"
#include "batch/batch.h"
#include "batch/sharedfiles.h"
#include "catalogue/catalogue.h"
#include "fs/fileerrors.h"
#include "fs/filestamp.h"
#include "fs/filesystem.h"
#include "projectfile/projectfile.h"
#include "starttable/fwstart.h"
#include "work/frontend.h"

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
// reason, and the reason alone.
TStagedWrite Refused(const QString& prjFN, const QString& reason)
{
    return {{}, ProjectFileErrorLine(prjFN, reason), reason};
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
TStagedWrite StageProjectContent(TFileSystem& fs, const TPlatformRecord& rec, const QString& path,
                                 qint64 start, bool updateMode)
{
    const QString osName = ReadOsName(fs, rec.WorkDir % QStringView(kDumpFileName));
    // Wraps instead of overflowing, so a start near the top of the range is refused below.
    const qint64 end =
        static_cast<qint64>(static_cast<quint64>(start) + static_cast<quint64>(rec.FirmSize));
    if (start < 0 || end <= 0 || osName.isEmpty()) {
        if (osName.isEmpty())
            return Refused(rec.PrjFN, u"Unknown OS"_s);
        return {{}, ProjectFileErrorLine(rec.PrjFN), u"start or end out of range"_s};
    }
    const bool anyChange = rec.UpdateWorkDir || rec.UpdateFirmSize || rec.UpdateFirmStart;
    if (!(updateMode && anyChange)) {
        return {StageContent(fs, rec, path,
                             EncodeProjectText(FreshProjectLines(rec.WorkDir, start, end))),
                u"Write Projectfile: " % rec.PrjFN % u" [os: " % osName % u"; start: 0x" %
                    FormatAddress(start) % u']',
                {}};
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
    return {StageContent(fs, rec, path, EncodeProjectText(text.Lines)),
            u"Update Projectfile: " % rec.PrjFN % u" [" % description % u']',
            {}};
}

// The file-system part of writing one project file, made on an I/O thread when there are
// several: it reads what it needs and writes the new content beside the file, and gives the
// save to put in place with its log line, or only the line that says why nothing is saved.
TStagedWrite StageProjectFile(TFileSystem& fs, const TPlatformRecord& rec, const QString& path,
                              qint64 start, bool updateMode)
{
    TStagedWrite write = StageProjectContent(fs, rec, path, start, updateMode);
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

TFileWork TBatch::PlanProjectFile(int index, bool updateMode) const
{
    TFileWork work;
    work.Result.Counts = !updateMode;
    const TPlatformList& list = m_catalogue.PlatformList();
    if (index < 0 || index >= qsizetype(list.size()))
        return work;
    const TPlatformRecord& rec = list[size_t(index)];
    if (rec.WorkDir.isEmpty() || rec.PrjFN.isEmpty())
        return work;
    // The scan told of these already; a file it could not judge is no error of the batch's.
    if (rec.Hold == THold::UnknownEntry) {
        work.Result.Counts = false;
        return work;
    }
    if (rec.Hold == THold::UnreadableDump) {
        work.Result.Counts = true;
        work.Ready = Refused(rec.PrjFN, u"dump cannot be read"_s);
        return work;
    }
    if (rec.Hold == THold::LargeProjectFile) {
        work.Result.Counts = true;
        work.Ready = Refused(rec.PrjFN, kTooLarge);
        return work;
    }
    const bool anyChange = rec.UpdateWorkDir || rec.UpdateFirmSize || rec.UpdateFirmStart;
    if (updateMode && rec.ExistPrjFN && !anyChange)
        return work;
    work.Result.Counts = true;

    // The folder is written as one line of the file: a line break in it would cut the line,
    // and every later Update would find the file outdated and add to it.
    if (HasLineBreak(rec.WorkDir)) {
        work.Ready = Refused(rec.PrjFN, u"line break in folder name"_s);
        return work;
    }

    qint64 start = rec.FirmStart;
    if (!(updateMode && rec.UpdateFirmSize)) {
        // The table is never empty after start-up; should it be, it has no start to give.
        const QStringList& table = m_fwStart.sFwStart();
        start = table.isEmpty() ? ReadHexStrict(QStringView())
                                : ReadFwStartStrict(table, m_fwStart.FindFwStartIndex(rec.PrjFN));
    }
    QString path = QStringView(m_catalogue.ProjectPath()) % rec.PrjFN;
    work.Io = [&fs = m_fileSystem, rec, path = std::move(path), start, updateMode] {
        return StageProjectFile(fs, rec, path, start, updateMode);
    };
    return work;
}

TProcessResult TBatch::FinishProjectFile(int index, TProcessResult result, TStagedWrite& write,
                                         TSharedFiles& shared)
{
    const TPlatformList& list = m_catalogue.PlatformList();
    if (index < 0 || index >= qsizetype(list.size()))
        return result;
    const TPlatformRecord& rec = list[size_t(index)];
    // The file under its name is held for another entry, which told of it.
    if (!shared.MayWrite(rec))
        return {};
    if (write.Save.IsStaged()) {
        try {
            shared.Commit(m_fileSystem, rec, write.Save);
        } catch (const TFileChangedError& e) {
            // Only this file is concerned, and it is left as it is: the batch goes on.
            write = Refused(rec.PrjFN, e.Brief());
            m_frontEnd.AppendLog(write.Line);
            return result;
        }
        result.Written = true;
    }
    if (!write.Line.isEmpty())
        m_frontEnd.AppendLog(write.Line);
    return result;
}

TProcessResult TBatch::ProcessProjectFile(int index, bool updateMode)
{
    TFileWork work = PlanProjectFile(index, updateMode);
    TStagedWrite write = work.Io ? work.Io() : std::move(work.Ready);
    TSharedFiles shared(m_catalogue.PlatformList());
    return FinishProjectFile(index, work.Result, write, shared);
}
