#include "settingsfile.h"

#include "base/errors.h"
#include "base/paths.h"
#include "fs/filesystem.h"
#include "starttable/fwstarttable.h"

#include <QFileInfo>
#include <QHash>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kMainSection = u"FMain"_s;
const QString kPlatformPathKey = u"PlatformPath"_s;
const QString kProjectPathKey = u"ProjectPath"_s;
const QString kFwStartSection = u"FW_START"_s;
const QString kIoDepthKey = u"IoDepth"_s;

// The longest value the settings hand out; longer ones are cut.
constexpr qsizetype kMaxValueLength = 2047;

// The most of a settings file that is read: its folders and table take a few kilobytes, and
// a file far larger is none the tool wrote, which read whole could take all memory.
constexpr qint64 kMaxSettingsFileSize = 4 * 1024 * 1024;

QString Cut(QString value)
{
    if (value.size() > kMaxValueLength) {
        value.truncate(kMaxValueLength);
        // Never leave half a character behind.
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

// The table's lines as the file gives them, one per key line.
QStringList FwStartAsRead(const TProfileFile& file)
{
    // Every occurrence of a key is listed, and each reads as the first of its name.
    const QList<TProfileFile::TKey> keys = file.Keys(kFwStartSection);
    QHash<QString, QString> firstValue;
    for (const TProfileFile::TKey& key : keys) {
        const QString folded = key.Name.toCaseFolded();
        if (!firstValue.contains(folded))
            firstValue.insert(folded, key.Value);
    }
    QStringList lines;
    for (const TProfileFile::TKey& key : keys)
        lines.append(key.Name + u'=' + Cut(firstValue.value(key.Name.toCaseFolded())));
    return lines;
}

// What each key line of the file's table becomes in the table: a line that still reads as
// a line of the table to write stays as the user wrote it, and one the table rejects stays
// too, so that a change to the table touches only the lines it changes.
QList<std::optional<TProfileFile::TKey>> FwStartReadAs(const TProfileFile& file)
{
    QList<std::optional<TProfileFile::TKey>> readAs;
    const QStringList lines = FwStartAsRead(file);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> line = NormalFwStartLine(lines[i], i == 0);
        if (line)
            readAs.append(TProfileFile::TKey{FwStartName(*line), FwStartValue(*line)});
        else
            readAs.append(std::nullopt);
    }
    return readAs;
}

// Why a file-system error about path happened, as a sentence; an error about anything else
// says all in its own message.
QString ReasonFor(const TPlatformError& error, const QString& path)
{
    const QString reason = error.Path() == path ? error.Reason() : QString();
    return AsSentence(reason.isEmpty() ? error.Message() : reason);
}

// Why a path that names something other than a file cannot be read as one.
std::optional<QString> NotAFileReason(TPathKind kind)
{
    switch (kind) {
    case TPathKind::Folder:
        return u"It is a folder."_s;
    case TPathKind::DanglingLink:
        return u"It is a link to a file that does not exist."_s;
    case TPathKind::Other:
        return u"It is not a regular file."_s;
    case TPathKind::None:
    case TPathKind::File:
        break;
    }
    return std::nullopt;
}

QString UndecodableProblem(const QString& path)
{
    return u"The settings file \"%1\" is not text in a known encoding (UTF-8, or UTF-16 with a "
           u"byte-order mark)."_s.arg(path);
}

TSettingsWriteError WriteError(const QString& path, const QString& reason)
{
    return TSettingsWriteError(
        u"Cannot write the settings file \"%1\". %2 The chosen folders were not saved."_s.arg(
            path, reason));
}

TSettingsWriteError LeftAsItIs(const QString& problem)
{
    return TSettingsWriteError(problem +
                               u" It was left as it is, and the chosen folders were not saved."_s);
}

void CheckStorable(const QString& path, const QString& key, const QString& value)
{
    // A line break would end the value early and put the rest in the file as lines of its
    // own; a NUL would hide the line from the next reading.
    if (!IsStorableValue(value))
        throw WriteError(path, u"The value of %1 holds a line break or a NUL."_s.arg(key));
}

} // namespace

TSettings ReadSettings(const TSettingsLocation& location, const TFileSystem& fs)
{
    TSettings settings;
    settings.Location = location;
    const QString& path = location.FileName;
    const auto unreadable = [&settings, &path](const QString& reason) {
        settings.Status = TSettingsStatus::Unreadable;
        settings.Problem = u"Cannot read the settings file \"%1\". %2"_s.arg(path, reason);
        return settings;
    };

    QByteArray bytes;
    try {
        const TPathKind kind = fs.PathKind(path);
        if (kind == TPathKind::None)
            return settings;
        if (const std::optional<QString> reason = NotAFileReason(kind))
            return unreadable(*reason);
        bytes = fs.ReadAll(path, nullptr, kMaxSettingsFileSize);
    } catch (const TPlatformError& e) {
        return unreadable(ReasonFor(e, path));
    }

    const std::optional<TProfileFile> file = TProfileFile::Decode(bytes);
    if (!file) {
        settings.Status = TSettingsStatus::Undecodable;
        settings.Problem = UndecodableProblem(path);
        return settings;
    }
    settings.Status = TSettingsStatus::Read;
    settings.Encoding = file->Encoding();
    settings.LineEnd = file->LineEnd();
    settings.PlatformPath = Cut(file->Value(kMainSection, kPlatformPathKey).value_or(QString()));
    settings.ProjectPath = Cut(file->Value(kMainSection, kProjectPathKey).value_or(QString()));
    const QString ioDepthText = file->Value(kMainSection, kIoDepthKey).value_or(QString());
    bool isNumber = false;
    const int ioDepth = ioDepthText.toInt(&isNumber);
    if (isNumber && ioDepth >= 1 && ioDepth <= kMaxIoDepth)
        settings.IoDepth = ioDepth;
    else if (!ioDepthText.trimmed().isEmpty())
        settings.BadIoDepth = Cut(ioDepthText);

    settings.FwStart = FwStartAsRead(*file);
    return settings;
}

void WriteSettings(const TSettings& settings, TFileSystem& fs)
{
    const QString& path = settings.Location.FileName;
    if (settings.Status == TSettingsStatus::Unreadable)
        return;
    if (settings.Status == TSettingsStatus::Undecodable)
        throw LeftAsItIs(settings.Problem);

    CheckStorable(path, kPlatformPathKey, settings.PlatformPath);
    CheckStorable(path, kProjectPathKey, settings.ProjectPath);
    QList<TProfileFile::TKey> table;
    for (const QString& line : settings.FwStart) {
        const QString name = FwStartName(line);
        table.append(TProfileFile::TKey{name, FwStartValue(line)});
        CheckStorable(path, name, table.back().Value);
    }

    // Start from what the file holds now, so that what others wrote meanwhile survives.
    TProfileFile file;
    try {
        const TPathKind kind = fs.PathKind(path);
        if (const std::optional<QString> reason = NotAFileReason(kind))
            throw WriteError(path, *reason);
        if (kind == TPathKind::File) {
            const std::optional<TProfileFile> decoded =
                TProfileFile::Decode(fs.ReadAll(path, nullptr, kMaxSettingsFileSize));
            if (!decoded)
                throw LeftAsItIs(UndecodableProblem(path));
            file = *decoded;
        } else if (settings.Location.MakeFolder) {
            fs.MakeFolders(NativePath(QFileInfo(path).absolutePath()));
        }
    } catch (const TSettingsWriteError&) {
        throw;
    } catch (const TPlatformError& e) {
        // Writing blindly would drop whatever else the file keeps.
        throw WriteError(path, ReasonFor(e, path));
    }

    file.SetValue(kMainSection, kPlatformPathKey, settings.PlatformPath);
    file.SetValue(kMainSection, kProjectPathKey, settings.ProjectPath);
    // A table the run did not change stays as the user wrote it, unless the file lost it
    // meanwhile (it was removed): what start-up read goes back then.
    if (!table.isEmpty() && (settings.FwStartChanged || file.Keys(kFwStartSection).isEmpty()))
        file.ReplaceKeys(kFwStartSection, table, FwStartReadAs(file));

    const QString target = fs.WriteTarget(path);
    try {
        fs.SaveFile(target, file.Encode());
        // The program is usually closing now, and the machine may be shutting down with it.
        fs.FlushToDisk(NativePath(QFileInfo(target).absolutePath()));
    } catch (const TPlatformError& e) {
        throw WriteError(path, ReasonFor(e, target));
    }
}
