// The update in place of a project file: the input is an existing project file whose entry
// has change flags set, written by the Update command. Either the file stays as it was, or
// it reads back as the same number of lines, each flagged keyword line replaced and every
// other line kept exactly.
#include "base/errors.h"
#include "base/textrules.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fuzzfailure.h"
#include "projectfile/projectfile.h"
#include "recordingfrontend.h"
#include "starttable/fwstarttable.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

const QString kProjectName = u"a1_fw1.prj"_s;

// One static instance serves every input of the process, so the tree is built once and only the
// project file changes between runs.
struct TFixture
{
    TFixture()
    {
        QByteArray dump(0x100, '\0');
        // Eight bytes replace eight, so the dump stays 0x100 bytes long; the entry's FirmSize
        // below is one less, 0xFF.
        dump.replace(4, 8, "gaonisoy");
        for (const char16_t* version : kFuzzVersionFolders)
            folder.WriteFile(u"root/a1/sub/"_s + QString::fromUtf16(version) + u"/PRIMARY.BIN"_s,
                             dump);
    }
    TFixtureTree folder;
    TDefaultFileSystem fs;
};

// The line the writer must leave where the old one stood.
QString ExpectedLine(const QString& old, const TPlatformRecord& rec, qint64 start, qint64 end)
{
    const QStringList fields = CutCommaList(old);
    // An empty line cuts to no fields and gets an empty keyword, which matches none of the cases
    // and so is kept.
    const QString keyword = fields.isEmpty() ? QString() : fields.front();
    if (rec.UpdateWorkDir && keyword == u"WORKDIR"_s)
        return WorkDirLine(rec.WorkDir);
    if (rec.UpdateFirmStart && keyword == u"SEGMENT"_s)
        return SegmentLine(start);
    // A SEARCH line holds both start and end, so a change of either the size or the start rewrites
    // it.
    if ((rec.UpdateFirmSize || rec.UpdateFirmStart) && keyword == u"SEARCH"_s)
        return SearchLine(start, end);
    return old;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFixture fixture;
    if (size < 1)
        return 0;
    // The first byte sets the flags and the start the scan left; the rest is the file.
    const uint8_t control = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QString prjPath = u"prj/"_s + kProjectName;
    // Written anew for each input, since an earlier run may have updated the file.
    fixture.folder.WriteFile(prjPath, bytes);

    TRecordingFrontEnd frontEnd;
    TFMainCore core(frontEnd, fixture.fs);
    core.FwStart().SetFwStart(BuiltInFwStartTable());
    core.Catalogue().SetProjectPath(fixture.folder.Path(u"prj/"_s));
    TPlatformRecord rec;
    const QString version =
        QString::fromUtf16(kFuzzVersionFolders[size % std::size(kFuzzVersionFolders)]);
    rec.WorkDir = fixture.folder.Path(u"root/a1/sub/"_s + version + u"/"_s);
    // The name is set by hand rather than matched by a scan, so it stays the same whichever
    // version folder is picked.
    rec.PrjFN = kProjectName;
    rec.ExistPrjFN = true;
    rec.FirmSize = 0xFF;
    rec.UpdateWorkDir = control & 1;
    rec.UpdateFirmSize = control & 2;
    rec.UpdateFirmStart = control & 4;
    // Bits 3 and 4 pick the start: control 0x16 sets the size and start flags and gives index 2,
    // FF000000. Adding 0xFF to the last start would pass the top of qint64.
    const qint64 starts[] = {-1, 0, 0xFF000000LL, std::numeric_limits<qint64>::max() - 0x10};
    rec.FirmStart = starts[(control >> 3) & 3];
    core.Catalogue().SetPlatformList({rec});

    bool written = false;
    bool counts = false;
    try {
        const TProcessResult result = core.Batch().ProcessProjectFile(0, true);
        counts = result.Counts;
        written = result.Written;
    } catch (const TListIndexError& e) {
        if (!e.Message().contains(kProjectName))
            FuzzFailure("the list-index error does not name the file:", e.Message());
        if (fixture.folder.ReadFile(prjPath) != bytes)
            FuzzFailure("the file changed although reading it failed");
        return 0;
    }

    const QByteArray after = fixture.folder.ReadFile(prjPath);
    const bool anyFlag = rec.UpdateWorkDir || rec.UpdateFirmSize || rec.UpdateFirmStart;
    // Counting depends on the flags alone, so an entry can count although its file was not
    // written.
    if (counts != anyFlag)
        FuzzFailure("an entry with a flag set counts, one without does not");
    // This holds whichever flags are set, even when the WORKDIR line itself is not due for a
    // change.
    if (HasLineBreak(rec.WorkDir) && (written || after != bytes))
        FuzzFailure("a folder with a line break was written into a project file");
    if (!written) {
        if (after != bytes)
            FuzzFailure("the file changed although nothing was written");
        return 0;
    }
    if (frontEnd.Log.size() != 1 || !frontEnd.Log.front().startsWith(u"Update Projectfile: "_s))
        FuzzFailure("an update logs one update line");

    // Without the size flag the start comes from the built-in table, FFC00000 for a name beginning
    // with "a", which makes the end FFC000FF. With it, the entry's own start is used.
    const qint64 start = rec.UpdateFirmSize ? rec.FirmStart : 0xFFC00000LL;
    const qint64 end = start + rec.FirmSize;
    const TProjectText before = DecodeProjectText(bytes);
    const TProjectText now = DecodeProjectText(after);
    // Lines that are kept must keep their bytes too, which only a text that encodes back to the
    // same bytes allows.
    if (!before.RoundTrips)
        FuzzFailure("a file that does not write back unchanged was written");
    if (!now.RoundTrips || after != EncodeProjectText(now.Lines))
        FuzzFailure("the written file is not in the project file encoding");
    // Equal counts let the loop below use one index for both lists.
    if (now.Lines.size() != before.Lines.size())
        FuzzFailure("the update added or removed lines");
    for (qsizetype i = 0; i < now.Lines.size(); ++i) {
        if (now.Lines[i] != ExpectedLine(before.Lines[i], rec, start, end))
            FuzzFailure("a line was not kept or replaced as it should be:", now.Lines[i]);
    }
    return 0;
}
