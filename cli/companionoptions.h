#pragma once

#include <QString>
#include <QStringList>

struct TSettingsLocation;

// What the companion was asked to do.
struct TCompanionOptions
{
    enum class TBatch
    {
        None,
        All,
        Update,
    };

    QString SettingsFile;   // empty: the window program's file beside the companion
    QString PlatformFolder; // empty: the stored platform root
    QString ProjectFolder;  // empty: the stored project folder
    TBatch Batch = TBatch::None;
    enum class TCheckStarts
    {
        None,
        Newest, // --check-starts: the newest dump of each camera
        All,    // --check-starts=all
    };
    TCheckStarts CheckStarts = TCheckStarts::None;
    int Jobs = 0;         // 0: one per core
    int IoDepth = 0;      // 0: the settings' depth
    qint64 CheckStep = 0; // 0: a page
    QString CacheFolder;  // empty: the user's cache folder
    enum class TProgress
    {
        Auto, // when standard error is a terminal
        On,   // --progress: also into a file or a pipe, as plain lines
        Off,  // --no-progress
    };
    TProgress Progress = TProgress::Auto;
    // --only: globs on a camera or <camera>_<version>; a batch and a start check take only
    // the entries that match one of them. Empty: every entry.
    QStringList Only;
    // --json: a report of the run as one JSON document on standard output, in place of the
    // log's lines.
    bool Json = false;
    bool Help = false;
    bool Version = false;
};

// Reads the arguments that follow the program name. False, with the reason in error, when
// they do not make sense.
bool ParseCompanionArguments(const QStringList& arguments, TCompanionOptions& options,
                             QString& error);

// The text of --help up to the settings file, lines ending with a line feed.
QString CompanionUsage();

// The whole text of --help: the usage, then the settings file that this run reads and the
// rule that chose it.
QString CompanionHelp(const TCompanionOptions& options, const TSettingsLocation& settings);

inline constexpr auto kCompanionName = u"plexu-projects-cli";
inline constexpr auto kCompanionVersion = u"" PLEXU_VERSION;
