// Reading a project file: the input is the matched project file of a one-dump platform tree,
// read by the platform and project scans as in a refresh. The flags and the start must be
// what a plain reading of the rules gives, line by line and field by field; a missing field
// (list index) is the one error the rules allow, and the scan never changes the file.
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

using namespace Qt::StringLiterals;

namespace {

struct TFixture
{
    TFixture()
    {
        QByteArray dump(0x100, '\0');
        dump.replace(4, 8, "gaonisoy");
        folder.WriteFile(u"root/a1/sub/fw1/PRIMARY.BIN"_s, dump);
    }
    // One dump below root<n>/ for each version folder name.
    void UseVersionFolder(const QString& root, const QString& version)
    {
        QByteArray dump(0x100, '\0');
        dump.replace(4, 8, "gaonisoy");
        folder.WriteFile(root + u"/a1/sub/"_s + version + u"/PRIMARY.BIN"_s, dump);
    }
    TFixtureTree folder;
    TDefaultFileSystem fs;
};

// What the comparison must give, read plainly from the decoded lines.
struct TExpected
{
    bool Raises = false;
    qint64 FirmStart = -1;
    bool UpdateWorkDir = false;
    bool UpdateFirmSize = false;
    bool UpdateFirmStart = false;
};

TExpected Compare(const QStringList& lines, const QString& workDir, qint64 firmSize,
                  qint64 tableStart)
{
    TExpected e;
    for (const QString& line : lines) {
        const QStringList f = CutCommaList(line);
        if (f.isEmpty()) {
            e.Raises = true;
            return e;
        }
        qint64 s = 0;
        qint64 end = 0;
        if (f[0] == u"WORKDIR"_s) {
            if (f.size() < 2) {
                e.Raises = true;
                return e;
            }
            // The writer puts the folder in as it is: its commas cut it into the fields after
            // the keyword.
            if (!f[1].isEmpty())
                e.UpdateWorkDir = f[1] != workDir && f.mid(1).join(u',') != workDir;
        } else if (f[0] == u"SEGMENT"_s) {
            if (f.size() < 4) {
                e.Raises = true;
                return e;
            }
            if (TryReadHex(f[3], s) && s >= 0) {
                e.FirmStart = s;
                if (tableStart != s) {
                    e.FirmStart = tableStart;
                    e.UpdateFirmStart = true;
                }
            }
        } else if (f[0] == u"SEARCH"_s) {
            if (f.size() < 2) {
                e.Raises = true;
                return e;
            }
            if (!TryReadHex(f[1], s) || s < 0)
                continue;
            if (f.size() < 3) {
                e.Raises = true;
                return e;
            }
            if (!TryReadHex(f[2], end) || end <= s)
                continue;
            if (e.FirmStart != s)
                e.FirmStart = -1;
            else if (firmSize != end - s)
                e.UpdateFirmSize = true;
        }
    }
    return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFixture fixture;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const size_t pick = size % std::size(kFuzzVersionFolders);
    const QString version = QString::fromUtf16(kFuzzVersionFolders[pick]);
    const QString root = u"root%1"_s.arg(pick);
    const QString projects = u"prj%1/"_s.arg(pick);
    static bool made[std::size(kFuzzVersionFolders)] = {};
    if (!made[pick]) {
        fixture.UseVersionFolder(root, version);
        made[pick] = true;
    }
    const QString kProjectName = u"a1_"_s + version + u".prj"_s;
    fixture.folder.WriteFile(projects + kProjectName, bytes);

    TRecordingFrontEnd frontEnd;
    TFMainCore core(frontEnd, fixture.fs);
    core.FwStart().SetFwStart(BuiltInFwStartTable());
    core.Catalogue().SetPlatformPath(fixture.folder.Path(root));
    core.Catalogue().SetProjectPath(fixture.folder.Path(projects));

    const QString workDir = fixture.folder.Path(root + u"/a1/sub/"_s + version + u"/"_s);
    // The built-in table starts cameras whose names begin with "a" at FFC00000. No file can
    // hold a folder with a line break, so none is compared with it.
    const TExpected expected = HasLineBreak(workDir) ? TExpected{}
                                                     : Compare(DecodeProjectText(bytes).Lines,
                                                               workDir, 0xFF, 0xFFC00000LL);

    bool raised = false;
    try {
        core.Catalogue().ScanPlatforms();
        core.Catalogue().ScanProjects();
        core.Catalogue().GetUpdateList();
        core.Catalogue().GetAbsentPlatformList();
        core.Catalogue().GetAbsentProjectList();
    } catch (const TListIndexError& e) {
        raised = true;
        if (!e.Message().contains(kProjectName))
            FuzzFailure("the list-index error does not name the file:", e.Message());
    }

    if (raised != expected.Raises)
        FuzzFailure(raised ? "the list-index error was raised for no missing field"
                           : "a missing field was read without the list-index error");
    if (core.Catalogue().PlatformList().size() != 1)
        FuzzFailure("the catalogue should hold the one dump");
    const TPlatformRecord& rec = core.Catalogue().PlatformList().front();
    if (!rec.ExistPrjFN || rec.PrjFN != kProjectName || rec.FirmSize != 0xFF ||
        rec.WorkDir != workDir)
        FuzzFailure("the entry was not matched to its project file");
    if (rec.FirmStart != expected.FirmStart || rec.UpdateWorkDir != expected.UpdateWorkDir ||
        rec.UpdateFirmSize != expected.UpdateFirmSize ||
        rec.UpdateFirmStart != expected.UpdateFirmStart)
        FuzzFailure("the scan's start or flags differ from a plain reading of the file");
    if (fixture.folder.ReadFile(projects + kProjectName) != bytes)
        FuzzFailure("the scan changed the project file");
    return 0;
}
