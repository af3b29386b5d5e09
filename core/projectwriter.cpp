#include "errors.h"
#include "filesystem.h"
#include "fmaincore.h"
#include "frontend.h"
#include "projectfile.h"
#include "textrules.h"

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
        throw TFileOpenError(
            u"Cannot open file \"%1\". It is no longer there as a file."_s.arg(dumpPath));
    if (got >= 12 && std::memcmp(head + 4, "gaonisoy", 8) == 0)
        return u"dry"_s;
    if (got >= 16 && std::memcmp(head + 8, "Copyrigh", 8) == 0)
        return u"vx"_s;
    return QString();
}

void AddChange(QString& description, const QString& item)
{
    if (!description.isEmpty())
        description += u", "_s;
    description += item;
}

} // namespace

TProcessResult TFMainCore::ProcessProjectFile(int index, bool updateMode)
{
    TProcessResult result{.Counts = !updateMode};
    if (index < 0 || index >= qsizetype(PlatformList.size()))
        return result;
    const TPlatformRecord& rec = PlatformList[size_t(index)];
    if (rec.WorkDir.isEmpty() || rec.PrjFN.isEmpty())
        return result;
    const bool anyChange = rec.UpdateWorkDir || rec.UpdateFirmSize || rec.UpdateFirmStart;
    if (updateMode && rec.ExistPrjFN && !anyChange)
        return result;
    result.Counts = true;
    bool& written = result.Written;

    // The folder is written as one line of the file: a line break in it would cut the line,
    // and every later Update would find the file outdated and add to it.
    if (HasLineBreak(rec.WorkDir)) {
        m_frontEnd.AppendLog(u"ERROR Projectfile: " % rec.PrjFN % u" [line break in folder name]");
        return result;
    }

    const QString osName = ReadOsName(m_fileSystem, rec.WorkDir % u"PRIMARY.BIN");

    qint64 start = rec.FirmStart;
    if (!(updateMode && rec.UpdateFirmSize)) {
        // The table is never empty after start-up; should it be, it has no start to give.
        start = sFwStart.isEmpty() ? ReadHexStrict(QStringView())
                                   : ReadFwStartStrict(sFwStart, FindFwStartIndex(rec.PrjFN));
    }
    // Wraps instead of overflowing, so a start near the top of the range is refused below.
    const qint64 end =
        static_cast<qint64>(static_cast<quint64>(start) + static_cast<quint64>(rec.FirmSize));

    if (start >= 0 && end > 0 && !osName.isEmpty()) {
        const QString path = QStringView(PlatformInfo.ProjectPath) % rec.PrjFN;
        if (updateMode && anyChange) {
            TProjectText text = LoadProjectFile(m_fileSystem, path);
            // Writing back would lose or alter what we could not read faithfully.
            if (!text.RoundTrips) {
                m_frontEnd.AppendLog(u"ERROR Projectfile: "_s + rec.PrjFN +
                                     u" [cannot be written back unchanged]"_s);
                return result;
            }
            QString description;
            for (qsizetype i = 0; i < text.Lines.size(); ++i) {
                QString& line = text.Lines[i];
                const QString keyword = TLineFields(line).At(0, path, int(i + 1)).toString();
                if (rec.UpdateWorkDir && keyword == u"WORKDIR"_s) {
                    line = WorkDirLine(rec.WorkDir);
                    AddChange(description, u"Work Dir"_s);
                } else if (rec.UpdateFirmStart && keyword == u"SEGMENT"_s) {
                    line = SegmentLine(start);
                    AddChange(description, u"Firm Start: 0x"_s + FormatAddress(start));
                } else if ((rec.UpdateFirmSize || rec.UpdateFirmStart) && keyword == u"SEARCH"_s) {
                    line = SearchLine(start, end);
                    if (rec.UpdateFirmSize)
                        AddChange(description, u"Firm Size"_s);
                }
            }
            m_fileSystem.SaveFile(path, EncodeProjectText(text.Lines));
            written = true;
            m_frontEnd.AppendLog(u"Update Projectfile: " % rec.PrjFN % u" [" % description % u']');
        } else {
            m_fileSystem.SaveFile(path,
                                  EncodeProjectText(FreshProjectLines(rec.WorkDir, start, end)));
            written = true;
            m_frontEnd.AppendLog(u"Write Projectfile: " % rec.PrjFN % u" [os: " % osName %
                                 u"; start: 0x" % FormatAddress(start) % u']');
        }
    }

    if (!written) {
        if (osName.isEmpty())
            m_frontEnd.AppendLog(u"ERROR Projectfile: " % rec.PrjFN % u" [Unknown OS]");
        else
            m_frontEnd.AppendLog(u"ERROR Projectfile: " % rec.PrjFN);
    }
    return result;
}
