#include "companionoptions.h"

#include "settingslocation.h"
#include "startcheck/startsearch.h"
#include "work/iodepth.h"

#include <QCommandLineParser>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

#ifdef Q_OS_WIN
constexpr auto kDefaultCacheFolder = u"%LOCALAPPDATA%\\cache\\plexu-projects";
constexpr auto kStopEvents = u"Ctrl+C or closing the console window";
constexpr auto kBesideRule =
    u"This copy reads the window program's settings file beside it: on Windows the\n"
    u"settings always stay with the programs, wherever they were unpacked.";
#else
constexpr auto kDefaultCacheFolder = u"~/.cache/plexu-projects";
constexpr auto kStopEvents = u"Ctrl+C, SIGTERM or SIGHUP";
constexpr auto kBesideRule = u"This copy reads the window program's settings file beside it.";
#endif

QList<QCommandLineOption> OptionList()
{
    // Descriptions stay empty: the help is CompanionUsage(), laid out by hand.
    const auto withValue = [](const QString& name, const QString& value) {
        return QCommandLineOption(name, QString(), value);
    };
    const auto flag = [](const QStringList& names) { return QCommandLineOption(names); };
    return {withValue(u"settings"_s, u"FILE"_s), withValue(u"platform"_s, u"DIR"_s),
            withValue(u"projects"_s, u"DIR"_s), withValue(u"cache-dir"_s, u"DIR"_s),
            withValue(u"jobs"_s, u"N"_s), withValue(u"io-depth"_s, u"N"_s),
            withValue(u"check-step"_s, u"STEP"_s), withValue(u"only"_s, u"PATTERN"_s),
            // "=all" is read apart: the parser knows no value that may be left out.
            flag({u"check-starts"_s}), flag({u"all"_s}), flag({u"update"_s}), flag({u"progress"_s}),
            flag({u"no-progress"_s}), flag({u"json"_s}), flag({u"h"_s, u"help"_s}),
            flag({u"version"_s})};
}

bool TakesValue(const QList<QCommandLineOption>& list, const QString& key)
{
    return std::any_of(list.begin(), list.end(), [&key](const QCommandLineOption& option) {
        return !option.valueName().isEmpty() && option.names().contains(key);
    });
}

// What the companion has always taken for an option name: the part of a long option before
// "=", and any other argument that begins with "-" as it stands.
QString OptionNameIn(const QString& argument)
{
    return argument.startsWith(u"--") ? argument.section(u'=', 0, 0) : argument;
}

// The parser reads "-abc" as three short options and "--" as the end of the options; the
// companion has only ever known long options and "-h".
bool IsRefusedForm(const QString& argument)
{
    return argument.startsWith(u'-') && argument != u"-h" &&
           (!argument.startsWith(u"--") || argument == u"--");
}

// What is wrong with a value given to the option key, or an empty text.
QString ValueProblem(const QString& key, const QStringList& values)
{
    const QString name = u"--"_s + key;
    const QString& value = values.constLast();
    bool ok = false;
    if (key == u"check-step") {
        const qint64 step = value.toLongLong(&ok, 0);
        if (!ok || !IsStartSearchStep(step))
            return u"option --check-step takes a power of two from 0x4 to 0x1000, not \"%1\""_s.arg(
                value);
        return QString();
    }
    // The dumps checked at once have the bound of the calls in flight.
    if (key == u"jobs" || key == u"io-depth") {
        const int number = value.toInt(&ok);
        if (!ok || number < 1 || number > kMaxIoDepth)
            return u"option %1 takes a number from 1 to %2, not \"%3\""_s.arg(
                name, QString::number(kMaxIoDepth), value);
        return QString();
    }
    if (value.isEmpty())
        return u"option %1 needs a non-empty value"_s.arg(name);
    // Each --only adds a pattern.
    if (values.size() > 1 && key != u"only")
        return u"option %1 is given more than once"_s.arg(name);
    return QString();
}

// What is wrong with what argument (with its value, where it takes the next argument) added
// to the arguments before it, which were right: an empty text when nothing is.
QString Problem(const QCommandLineParser& parser, const QList<QCommandLineOption>& list,
                const QString& argument)
{
    const QString name = OptionNameIn(argument);
    if (!parser.unknownOptionNames().isEmpty())
        return u"unknown option %1"_s.arg(name);
    if (!parser.positionalArguments().isEmpty())
        return u"unexpected argument %1"_s.arg(argument);
    const QStringList found = parser.optionNames();
    const QString& key = found.constLast();
    // The parser takes "--h" for "-h"; the companion has always known only "-h" and "--help".
    if (key == u"h" && argument != u"-h")
        return u"unknown option %1"_s.arg(name);
    if (TakesValue(list, key))
        return ValueProblem(key, parser.values(key));
    if (key == u"check-starts") {
        if (found.count(key) > 1)
            return u"option --check-starts is given more than once"_s;
        const QString value = argument.section(u'=', 1);
        if (argument.contains(u'=') && value != u"all" && value != u"newest")
            return u"option --check-starts takes \"all\" or \"newest\", not \"%1\""_s.arg(value);
        return QString();
    }
    if (argument.contains(u'='))
        return u"option %1 takes no value"_s.arg(name);
    if ((key == u"all" || key == u"update") && found.count(u"all"_s) + found.count(u"update"_s) > 1)
        return u"--all and --update may be given only once, and not together"_s;
    return QString();
}

void TakeOptions(const QCommandLineParser& parser, bool checkAll, TCompanionOptions& options)
{
    options.SettingsFile = parser.value(u"settings"_s);
    options.PlatformFolder = parser.value(u"platform"_s);
    options.ProjectFolder = parser.value(u"projects"_s);
    options.CacheFolder = parser.value(u"cache-dir"_s);
    using TBatch = TCompanionOptions::TBatch;
    options.Batch = parser.isSet(u"all"_s)      ? TBatch::All
                    : parser.isSet(u"update"_s) ? TBatch::Update
                                                : TBatch::None;
    using TCheck = TCompanionOptions::TCheckStarts;
    options.CheckStarts = !parser.isSet(u"check-starts"_s) ? TCheck::None
                          : checkAll                       ? TCheck::All
                                                           : TCheck::Newest;
    // Numbers and progress switches may be repeated: the last one given counts, so that a
    // wrapper's default can be overridden.
    if (parser.isSet(u"jobs"_s))
        options.Jobs = parser.value(u"jobs"_s).toInt();
    if (parser.isSet(u"io-depth"_s))
        options.IoDepth = parser.value(u"io-depth"_s).toInt();
    if (parser.isSet(u"check-step"_s))
        options.CheckStep = parser.value(u"check-step"_s).toLongLong(nullptr, 0);
    for (const QString& key : parser.optionNames()) {
        if (key == u"progress")
            options.Progress = TCompanionOptions::TProgress::On;
        else if (key == u"no-progress")
            options.Progress = TCompanionOptions::TProgress::Off;
    }
    options.Only = parser.values(u"only"_s);
    options.Json = parser.isSet(u"json"_s);
    options.Help = parser.isSet(u"help"_s);
    options.Version = parser.isSet(u"version"_s);
}

} // namespace

bool ParseCompanionArguments(const QStringList& arguments, TCompanionOptions& options,
                             QString& error)
{
    const QList<QCommandLineOption> list = OptionList();
    QCommandLineParser parser;
    parser.addOptions(list);
    // The parser says what is wrong but not where, and the companion has always named the
    // first argument that is wrong: the arguments are read again with each one added.
    QStringList read{QString::fromUtf16(kCompanionName)};
    bool checkAll = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (IsRefusedForm(argument)) {
            error = u"unknown option %1"_s.arg(argument);
            return false;
        }
        const QString name = OptionNameIn(argument);
        if (name == u"--check-starts") {
            checkAll = argument == u"--check-starts=all";
            read.append(name);
        } else {
            read.append(argument);
        }
        // A value given apart is the next argument, whatever it looks like.
        if (argument.startsWith(u"--") && !argument.contains(u'=') &&
            TakesValue(list, argument.mid(2))) {
            if (i + 1 == arguments.size()) {
                error = u"option %1 needs a value"_s.arg(name);
                return false;
            }
            read.append(arguments[++i]);
        }
        parser.parse(read);
        error = Problem(parser, list, argument);
        if (!error.isEmpty())
            return false;
    }
    TakeOptions(parser, checkAll, options);
    return true;
}

QString CompanionUsage()
{
    return uR"(Usage: plexu-projects-cli [--settings FILE] [--platform DIR] [--projects DIR] [--all | --update]
                          [--check-starts[=all]] [--jobs N] [--check-step STEP] [--cache-dir DIR]
                          [--io-depth N] [--progress | --no-progress] [--only PATTERN]...
                          [--json]
  or:  plexu-projects-cli --help | --version

Runs the project generator without its window: reads the window program's settings,
prints the start-address table, scans the platform tree and the project folder, and
prints the status report. With --all or --update it then processes the project files
as the window's "All" or "Update" button would. The settings file is never written.

Options:
  --settings FILE  settings file to read instead of the one named at the end
  --platform DIR   platform root to use instead of the stored one
  --projects DIR   project folder to use instead of the stored one
  --all            write every project file afresh and delete orphaned ones
  --update         write missing project files, patch outdated ones, delete orphaned ones
  --check-starts   then check whether the table's start address fits each camera's newest
                   dump, and search the one that does when it does not; =all checks
                   every dump
  --jobs N         dumps checked at once (default: one per core)
  --check-step STEP  step of the search, a power of two from 0x4 to 0x1000 (default:
                   pages of 0x1000, and 0x100 around the best when no page stands
                   out); finer steps find odd starts and take longer
  --cache-dir DIR  folder of the check's cache (default: %1)
  --io-depth N     file-system calls kept in flight at once (default 16, or the
                   settings' IoDepth); more hides the delay of a network share, 1
                   makes one call at a time
  --progress       show the progress on standard error also when it is not a terminal
                   (a plain line a second at most); on a terminal it is always shown
  --no-progress    show no progress
  --only PATTERN   a batch and a start check take only the entries whose camera or
                   <camera>_<version> matches PATTERN, a glob (* ? [...]) of either case;
                   may be given more than once; the report still covers every entry
  --json           print a report of the run as one JSON document in place of the log's
                   lines: the folders, the start table, every entry with its state, what
                   the batch did and how the run ended (see the manual page)
  -h, --help       show this help and exit
  --version        show the version and exit

Every line the window would add to its log goes to standard output (with --json, the
report does instead); messages, errors and progress go to standard error.

%2 during a batch ends it after the file in hand: the summary
is printed with one more line saying that the run was stopped.

Exit status: 0 success; 1 an error stopped the run, the batch counted errors or a dump
could not be checked; 2 wrong usage, or a batch that the window would not allow after this
scan; 3 a start address does not fit its dump (only when 1 and 2 do not apply);
128 + the signal's number when a signal stopped the run (130 for Ctrl+C); 141 when the
reader of standard output went away (a pipe closed early), which stops the run the same way.
)"_s.arg(QString::fromUtf16(kDefaultCacheFolder), QString::fromUtf16(kStopEvents));
}

QString CompanionHelp(const TCompanionOptions& options, const TSettingsLocation& settings)
{
    // Only the per-user configuration folder is made for the user, so it tells an installed
    // copy that has no settings file of its own beside it.
    const QString rule =
        !options.SettingsFile.isEmpty()
            ? u"This run reads the settings file given with --settings."_s
        : settings.MakeFolder
            ? u"This copy is installed, so it reads the settings file in your configuration "
              u"folder\n"
              u"($XDG_CONFIG_HOME/plexu-projects, else ~/.config/plexu-projects), unless a\n"
              u"plexu-projects.ini lies beside it."_s
            : QString::fromUtf16(kBesideRule);
    return CompanionUsage() + u"\n%1\nSettings file: %2\n"_s.arg(rule, settings.FileName);
}
