// Reading a settings file: whatever the file holds, the start-address table comes out in
// shape (never empty, entry 0 without value, every later entry a valid name with a prefix
// list in normal form), and writing the settings back and reading them again gives the same
// folders and table.
#include "defaultfilesystem.h"
#include "errors.h"
#include "fmaincore.h"
#include "fuzzfolder.h"
#include "fuzzfrontend.h"
#include "fwstarttable.h"
#include "settingsfile.h"
#include "textrules.h"

#include <QStringList>

#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

struct TFixture
{
    TFuzzFolder folder;
    TDefaultFileSystem fs;
};

void CheckTableShape(const QStringList& table)
{
    if (table.isEmpty())
        FuzzFailure("the table is empty after reading");
    if (!FwStartValue(table.front()).isEmpty())
        FuzzFailure("entry 0 has a value:", table.front());
    QStringList prefixes;
    for (qsizetype i = 1; i < table.size(); ++i) {
        const QString& line = table[i];
        qint64 value = 0;
        if (!TryReadHex(FwStartName(line), value) || value < 0)
            FuzzFailure("an entry's name fails the name test:", line);
        const QString list = FwStartValue(line);
        if (!ParseModelList(list, prefixes) || JoinCommaList(prefixes) != list)
            FuzzFailure("an entry's prefix list is not in normal form:", line);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFixture fixture;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    fixture.folder.WriteFile(u"plexu-projects.ini"_s, bytes);

    TFuzzFrontEnd frontEnd;
    TFMainCore core(frontEnd, fixture.fs);
    core.InitState();
    core.IniFileName = fixture.folder.Path(u"plexu-projects.ini"_s);
    ReadSettings(core);
    CheckTableShape(core.sFwStart);
    if (!core.iniFwStart && core.sFwStart != BuiltInFwStartTable())
        FuzzFailure("the table counts as built-in but is not");

    // A path or value that may not be written (a line break in it) is refused as a whole.
    try {
        WriteSettings(core);
    } catch (const TSettingsWriteError& e) {
        if (!e.Message().contains(core.IniFileName))
            FuzzFailure("the settings error does not name the file:", e.Message());
        if (fixture.folder.ReadFile(u"plexu-projects.ini"_s) != bytes)
            FuzzFailure("a refused write changed the settings file");
        return 0;
    }

    TFMainCore again(frontEnd, fixture.fs);
    again.InitState();
    again.IniFileName = core.IniFileName;
    ReadSettings(again);
    if (again.PlatformInfo.PlatformPath != core.PlatformInfo.PlatformPath ||
        again.PlatformInfo.ProjectPath != core.PlatformInfo.ProjectPath)
        FuzzFailure("the folders did not survive a write and a read:",
                    again.PlatformInfo.PlatformPath + u" | "_s + again.PlatformInfo.ProjectPath);
    if (again.sFwStart != core.sFwStart)
        FuzzFailure("the table did not survive a write and a read:", again.sFwStart.join(u'|'));
    if (!again.iniFwStart)
        FuzzFailure("a written table does not read back as the settings file's");
    return 0;
}
