// Reading a project file: the input is the matched project file of a one-dump platform tree,
// read by the platform and project scans as in a refresh. A missing field (list index) is the
// one error the rules allow; anything else that escapes, or a file the scan changed, is a
// finding.
#include "errors.h"
#include "filesystem.h"
#include "fmaincore.h"
#include "fuzzfolder.h"
#include "fuzzfrontend.h"
#include "fwstarttable.h"
#include "projectfile.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

const QString kProjectName = u"a1_fw1.prj"_s;

struct TFixture
{
    TFixture()
    {
        QByteArray dump(0x100, '\0');
        dump.replace(4, 8, "gaonisoy");
        folder.WriteFile(u"root/a1/sub/fw1/PRIMARY.BIN"_s, dump);
    }
    TFuzzFolder folder;
    TFileSystem fs;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFixture fixture;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fixture.folder.WriteFile(u"prj/"_s + kProjectName, bytes);

    TFuzzFrontEnd frontEnd;
    TFMainCore core(frontEnd, fixture.fs);
    core.sFwStart = BuiltInFwStartTable();
    core.PlatformInfo.PlatformPath = fixture.folder.Path(u"root"_s);
    core.PlatformInfo.ProjectPath = fixture.folder.Path(u"prj/"_s);

    // An empty line has no field 0, so the rules make it an error wherever it stands.
    bool mustRaise = false;
    for (const QString& line : DecodeProjectText(bytes).Lines)
        mustRaise = mustRaise || line.isEmpty();

    bool raised = false;
    try {
        core.ScanPlatforms();
        core.ScanProjects();
        QStringList updates;
        core.GetUpdateList(updates);
        core.GetAbsentPlatformList(nullptr);
        core.GetAbsentProjectList(nullptr);
    } catch (const TListIndexError& e) {
        raised = true;
        if (!e.Message().contains(kProjectName))
            FuzzFailure("the list-index error does not name the file:", e.Message());
    }

    if (mustRaise && !raised)
        FuzzFailure("an empty line was read without the list-index error");
    if (core.PlatformList.size() != 1)
        FuzzFailure("the catalogue should hold the one dump");
    const TPlatformRecord& rec = core.PlatformList.front();
    if (!rec.ExistPrjFN || rec.PrjFN != kProjectName || rec.FirmSize != 0xFF)
        FuzzFailure("the entry was not matched to its project file");
    if (fixture.folder.ReadFile(u"prj/"_s + kProjectName) != bytes)
        FuzzFailure("the scan changed the project file");
    return 0;
}
