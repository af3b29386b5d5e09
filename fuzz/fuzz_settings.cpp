// Reading a settings file: whatever the file holds, the start-address table comes out in
// shape (never empty, entry 0 without value, every later entry a valid name with a prefix
// list in normal form); a shut-down leaves a file it could not read or decode as it was,
// keeps every line the tool does not own, and writing the settings back and reading them
// again gives the same folders and table.
#include "base/errors.h"
#include "base/textrules.h"
#include "coresettings.h"
#include "fixturetree.h"
#include "fmaincore.h"
#include "fs/defaultfilesystem.h"
#include "fuzzfailure.h"
#include "hookedfilesystem.h"
#include "profilefile.h"
#include "recordingfrontend.h"
#include "settingsfile.h"
#include "starttable/fwstarttable.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace Qt::StringLiterals;

namespace {

struct TFixture
{
    TFixtureTree folder;
    THookedFileSystem fs;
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

// The lines the tool does not own: all but the headings and keys of the first "FW_START"
// section, the first "FMain" heading and the first occurrence of each folder key in it.
struct TForeignLines
{
    QStringList Texts;
    QStringList Ends;
};

TForeignLines ForeignLines(const TProfileFile& file)
{
    TForeignLines foreign;
    enum class TIn
    {
        Other,
        Main,
        Table
    };
    TIn in = TIn::Other;
    bool mainSeen = false;
    bool tableSeen = false;
    bool platformSeen = false;
    bool projectSeen = false;
    for (const TProfileLine& line : file.Lines()) {
        const TProfileLine::TKind kind = line.Kind();
        if (kind == TProfileLine::TKind::Heading) {
            const QString name = line.Name();
            in = TIn::Other;
            if (!mainSeen && name.compare(u"FMain"_s, Qt::CaseInsensitive) == 0) {
                mainSeen = true;
                in = TIn::Main;
                continue;
            }
            if (!tableSeen && name.compare(u"FW_START"_s, Qt::CaseInsensitive) == 0) {
                tableSeen = true;
                in = TIn::Table;
                continue;
            }
        } else if (kind == TProfileLine::TKind::Key) {
            if (in == TIn::Table)
                continue;
            if (in == TIn::Main) {
                const QString name = line.Name();
                bool* seen = nullptr;
                if (name.compare(u"PlatformPath"_s, Qt::CaseInsensitive) == 0)
                    seen = &platformSeen;
                else if (name.compare(u"ProjectPath"_s, Qt::CaseInsensitive) == 0)
                    seen = &projectSeen;
                if (seen != nullptr && !*seen) {
                    *seen = true;
                    continue;
                }
            }
        }
        foreign.Texts.append(line.Text);
        foreign.Ends.append(line.End);
    }
    // The last line may gain an end when lines are added behind it.
    if (!foreign.Ends.isEmpty())
        foreign.Ends.removeLast();
    return foreign;
}

void CheckForeignLinesSurvive(const QByteArray& before, const QByteArray& after)
{
    const std::optional<TProfileFile> old = TProfileFile::Decode(before);
    const std::optional<TProfileFile> written = TProfileFile::Decode(after);
    if (!old || !written)
        FuzzFailure("a file that was read as text was written as something else");
    if (old->Encoding() != written->Encoding())
        FuzzFailure("the file's encoding changed");
    const TForeignLines a = ForeignLines(*old);
    const TForeignLines b = ForeignLines(*written);
    if (a.Texts != b.Texts)
        FuzzFailure("lines the tool does not own changed:", b.Texts.join(u'|'));
    // A file that mixes line ends may see a lone CR become CR LF where it would otherwise
    // swallow an empty line; a file of one style keeps it everywhere.
    const bool oneStyle = std::all_of(a.Ends.begin(), a.Ends.end(),
                                      [&a](const QString& end) { return end == a.Ends.front(); });
    if (oneStyle && a.Ends != b.Ends)
        FuzzFailure("line ends of lines the tool does not own changed");
}

QStringList FirstOfEachName(const QStringList& table)
{
    QStringList first;
    QStringList seen;
    for (const QString& line : table) {
        const QString name = FwStartName(line).toCaseFolded();
        if (!seen.contains(name)) {
            seen.append(name);
            first.append(line);
        }
    }
    return first;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFixture fixture;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fixture.folder.Path(u"plexu-projects.ini"_s);
    fixture.folder.WriteFile(u"plexu-projects.ini"_s, bytes);

    // Some inputs stand for a file that is there but may not be read.
    fixture.fs.RefuseReads = size > 0 && data[size - 1] % 8 == 7;
    TSettings settings = ReadSettings(TSettingsLocation{path}, fixture.fs);
    fixture.fs.RefuseReads = false;
    if ((settings.Status == TSettingsStatus::Unreadable) != (size > 0 && data[size - 1] % 8 == 7))
        FuzzFailure("a refused read was not told as one, or a readable file was:", path);

    TRecordingFrontEnd frontEnd;
    TFMainCore core(frontEnd, fixture.fs);
    core.InitState();
    PutSettingsIntoCore(settings, core);
    CheckTableShape(core.FwStart().sFwStart());
    if (!core.FwStart().iniFwStart() && core.FwStart().sFwStart() != BuiltInFwStartTable())
        FuzzFailure("the table counts as built-in but is not");

    // Folders of the run's own, so that the write has lines to change.
    core.Catalogue().SetPlatformPath(u"/fuzz/ chosen/"_s);
    TakeSettingsFromCore(core, settings);
    try {
        WriteSettings(settings, fixture.fs);
    } catch (const TSettingsWriteError& e) {
        if (!e.Message().contains(path))
            FuzzFailure("the settings error does not name the file:", e.Message());
        if (fixture.folder.ReadFile(u"plexu-projects.ini"_s) != bytes)
            FuzzFailure("a refused write changed the settings file");
        if (settings.Status == TSettingsStatus::Read || settings.Status == TSettingsStatus::Absent)
            FuzzFailure("a file read as text was refused:", e.Message());
        return 0;
    }
    const QByteArray written = fixture.folder.ReadFile(u"plexu-projects.ini"_s);
    if (settings.Status == TSettingsStatus::Unreadable ||
        settings.Status == TSettingsStatus::Undecodable) {
        if (written != bytes)
            FuzzFailure("a file that could not be read was changed at shut-down");
        return 0;
    }
    CheckForeignLinesSurvive(bytes, written);

    TFMainCore again(frontEnd, fixture.fs);
    again.InitState();
    PutSettingsIntoCore(ReadSettings(TSettingsLocation{path}, fixture.fs), again);
    if (again.Catalogue().PlatformPath() != core.Catalogue().PlatformPath() ||
        again.Catalogue().ProjectPath() != core.Catalogue().ProjectPath())
        FuzzFailure("the folders did not survive a write and a read:",
                    again.Catalogue().PlatformPath() + u" | "_s + again.Catalogue().ProjectPath());
    // A name that stands twice reads as its first occurrence, as on Windows, so such a table
    // cannot come back as it was: only its first entry of each name is compared.
    const QStringList& table = again.FwStart().sFwStart();
    if (FirstOfEachName(table) != FirstOfEachName(core.FwStart().sFwStart()))
        FuzzFailure("the table did not survive a write and a read:", table.join(u'|'));
    if (!again.FwStart().iniFwStart())
        FuzzFailure("a written table does not read back as the settings file's");
    return 0;
}
