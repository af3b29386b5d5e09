#include "settingsfile.h"

#include "errors.h"
#include "filesystem.h"
#include "fmaincore.h"
#include "frontend.h"
#include "fwstarttable.h"
#include "textrules.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <SimpleIni.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

constexpr auto kMainSection = "FMain";
constexpr auto kPlatformPathKey = "PlatformPath";
constexpr auto kProjectPathKey = "ProjectPath";
constexpr auto kFwStartSection = "FW_START";

// The longest value the settings hand out; longer ones are cut.
constexpr qsizetype kMaxValueLength = 2047;

// Keys and values are UTF-8 bytes; key and section names match without regard to case.
class TIniFile : public CSimpleIniA
{
public:
    TIniFile() : CSimpleIniA(/*a_bIsUtf8=*/true, /*a_bMultiKey=*/false, /*a_bMultiLine=*/false)
    {
        SetSpaces(false);
    }
};

// QString::fromUtf8 drops a leading byte-order mark, which inside a value is text: dropping
// it could bare a blank that the next reading trims, so the value would change again.
QString DecodeUtf8(const char* text)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                       QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text));
}

QString ReadValue(const TIniFile& ini, const char* section, const char* key)
{
    QString value = DecodeUtf8(ini.GetValue(section, key, ""));
    if (value.size() > kMaxValueLength) {
        value.truncate(kMaxValueLength);
        // Never leave half a character behind.
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

// The section's key names in the order they stand in the file.
CSimpleIniA::TNamesDepend KeysInFileOrder(const TIniFile& ini, const char* section)
{
    CSimpleIniA::TNamesDepend keys;
    ini.GetAllKeys(section, keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    return keys;
}

TSettingsWriteError WriteError(const QString& path, const QString& reason)
{
    return TSettingsWriteError(u"Cannot write the settings file \"%1\". %2"_s.arg(path, reason));
}

void SetValue(TIniFile& ini, const QString& path, const char* section, const QString& key,
              const QString& value)
{
    // A line break would end the value early and put the rest in the file as lines of its own.
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw WriteError(path, u"The value of %1 holds a line break."_s.arg(key));
    if (ini.SetValue(section, key.toUtf8().constData(), value.toUtf8().constData()) < 0)
        throw WriteError(path, u"Out of memory."_s);
}

} // namespace

QString IniFileNameFor(const QString& executablePath)
{
    return RemoveExtension(executablePath) + u".ini"_s;
}

void ReadSettings(TFMainCore& core)
{
    if (core.IniFileName.isEmpty())
        core.IniFileName = IniFileNameFor(core.FrontEnd().ExecutablePath());

    TIniFile ini;
    try {
        const QByteArray content = core.FileSystem().ReadAll(core.IniFileName);
        ini.LoadData(content.constData(), size_t(content.size()));
    } catch (const TPlatformError&) {
        // No settings yet, or none that can be read: the defaults apply, without a word.
    }

    core.PlatformInfo.PlatformPath = ReadValue(ini, kMainSection, kPlatformPathKey);
    core.PlatformInfo.ProjectPath = ReadValue(ini, kMainSection, kProjectPathKey);

    const CSimpleIniA::TNamesDepend keys = KeysInFileOrder(ini, kFwStartSection);
    if (!keys.empty()) {
        core.sFwStart.clear();
        for (const CSimpleIniA::Entry& key : keys)
            core.sFwStart.append(DecodeUtf8(key.pItem) + u'=' +
                                 ReadValue(ini, kFwStartSection, key.pItem));
    }
    core.NormalizeFwStartTable();
}

void WriteSettings(const TFMainCore& core)
{
    const QString path = core.IniFileName;
    TFileSystem& fs = core.FileSystem();

    // Start from what the file holds, so that sections and keys of others survive.
    TIniFile ini;
    if (QFileInfo::exists(path)) {
        QByteArray content;
        try {
            content = fs.ReadAll(path);
        } catch (const TPlatformError& e) {
            // Writing blindly would drop whatever else the file keeps.
            throw WriteError(path, e.Message());
        }
        if (ini.LoadData(content.constData(), size_t(content.size())) < 0)
            throw WriteError(path, u"Out of memory."_s);
    }

    SetValue(ini, path, kMainSection, QString::fromLatin1(kPlatformPathKey),
             core.PlatformInfo.PlatformPath);
    SetValue(ini, path, kMainSection, QString::fromLatin1(kProjectPathKey),
             core.PlatformInfo.ProjectPath);
    if (!core.sFwStart.isEmpty()) {
        ini.Delete(kFwStartSection, nullptr);
        for (const QString& line : core.sFwStart)
            SetValue(ini, path, kFwStartSection, FwStartName(line), FwStartValue(line));
    }

    std::string text;
    if (ini.Save(text, /*a_bAddSignature=*/false) < 0)
        throw WriteError(path, u"Out of memory."_s);
    try {
        fs.SaveFile(path, QByteArray::fromStdString(text));
    } catch (const TFileCreateError& e) {
        throw WriteError(path, e.Message());
    }
}
