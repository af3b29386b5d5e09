#include "companionoptions.h"

#include "startsearch.h"

using namespace Qt::StringLiterals;

namespace {

// The option's field, or nullptr for an option without a value.
QString* ValueField(const QString& name, TCompanionOptions& options)
{
    if (name == u"--settings")
        return &options.SettingsFile;
    if (name == u"--platform")
        return &options.PlatformFolder;
    if (name == u"--projects")
        return &options.ProjectFolder;
    if (name == u"--cache-dir")
        return &options.CacheFolder;
    return nullptr;
}

// The start check's options; --check-starts takes its value only after "=".
bool ParseCheckOption(const QString& name, bool inlineValue, QString value,
                      const QStringList& arguments, qsizetype& i, TCompanionOptions& options,
                      QString& error)
{
    using TCheck = TCompanionOptions::TCheckStarts;
    if (name == u"--check-starts") {
        if (options.CheckStarts != TCheck::None) {
            error = u"option --check-starts is given more than once"_s;
            return false;
        }
        if (inlineValue && value != u"all" && value != u"newest") {
            error = u"option --check-starts takes \"all\" or \"newest\", not \"%1\""_s.arg(value);
            return false;
        }
        options.CheckStarts = inlineValue && value == u"all" ? TCheck::All : TCheck::Newest;
        return true;
    }
    if (!inlineValue) {
        if (i + 1 >= arguments.size()) {
            error = u"option %1 needs a value"_s.arg(name);
            return false;
        }
        value = arguments[++i];
    }
    bool ok = false;
    if (name == u"--jobs" || name == u"--io-depth") {
        const int number = value.toInt(&ok);
        if (!ok || number < 1 || number > 256) {
            error = u"option %1 takes a number from 1 to 256, not \"%2\""_s.arg(name, value);
            return false;
        }
        (name == u"--jobs" ? options.Jobs : options.IoDepth) = number;
        return true;
    }
    const qint64 step = value.toLongLong(&ok, 0);
    if (!ok || !IsStartSearchStep(step)) {
        error =
            u"option --check-step takes a power of two from 0x4 to 0x1000, not \"%1\""_s.arg(value);
        return false;
    }
    options.CheckStep = step;
    return true;
}

} // namespace

bool ParseCompanionArguments(const QStringList& arguments, TCompanionOptions& options,
                             QString& error)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool inlineValue = false;
        if (name.startsWith(u"--") && name.contains(u'=')) {
            const qsizetype eq = name.indexOf(u'=');
            value = name.mid(eq + 1);
            name.truncate(eq);
            inlineValue = true;
        }

        if (QString* field = ValueField(name, options)) {
            if (!inlineValue) {
                if (i + 1 >= arguments.size()) {
                    error = u"option %1 needs a value"_s.arg(name);
                    return false;
                }
                value = arguments[++i];
            }
            if (value.isEmpty()) {
                error = u"option %1 needs a non-empty value"_s.arg(name);
                return false;
            }
            if (!field->isEmpty()) {
                error = u"option %1 is given more than once"_s.arg(name);
                return false;
            }
            *field = value;
            continue;
        }

        if (name == u"--check-starts" || name == u"--jobs" || name == u"--check-step" ||
            name == u"--io-depth") {
            if (!ParseCheckOption(name, inlineValue, value, arguments, i, options, error))
                return false;
            continue;
        }
        if (inlineValue &&
            (name == u"--all" || name == u"--update" || name == u"--help" || name == u"--version" ||
             name == u"--progress" || name == u"--no-progress")) {
            error = u"option %1 takes no value"_s.arg(name);
            return false;
        }
        if (name == u"--all" || name == u"--update") {
            if (options.Batch != TCompanionOptions::TBatch::None) {
                error = u"--all and --update may be given only once, and not together"_s;
                return false;
            }
            options.Batch = name == u"--all" ? TCompanionOptions::TBatch::All
                                             : TCompanionOptions::TBatch::Update;
        } else if (name == u"--progress" || name == u"--no-progress") {
            // The last one given counts, so that a wrapper's default can be overridden.
            options.Progress = name == u"--progress" ? TCompanionOptions::TProgress::On
                                                     : TCompanionOptions::TProgress::Off;
        } else if (name == u"--help" || name == u"-h") {
            options.Help = true;
        } else if (name == u"--version") {
            options.Version = true;
        } else if (name.startsWith(u'-')) {
            error = u"unknown option %1"_s.arg(name);
            return false;
        } else {
            error = u"unexpected argument %1"_s.arg(name);
            return false;
        }
    }
    return true;
}

QString CompanionUsage()
{
    return uR"(Usage: plexu-projects-cli [--settings FILE] [--platform DIR] [--projects DIR] [--all | --update]
                          [--check-starts[=all]] [--jobs N] [--check-step STEP] [--cache-dir DIR]
                          [--io-depth N] [--progress | --no-progress]
  or:  plexu-projects-cli --help | --version

Runs the project generator without its window: reads the window program's settings,
prints the start-address table, scans the platform tree and the project folder, and
prints the status report. With --all or --update it then processes the project files
as the window's "All" or "Update" button would. The settings file is never written.

Options:
  --settings FILE  settings file to read (default: plexu-projects.ini beside this program)
  --platform DIR   platform root to use instead of the stored one
  --projects DIR   project folder to use instead of the stored one
  --all            write every project file afresh and delete orphaned ones
  --update         write missing project files, patch outdated ones, delete orphaned ones
  --check-starts   then check whether the table's start address fits each camera's newest
                   dump, and search the one that does when it does not; =all checks
                   every dump
  --jobs N         dumps checked at once (default: one per core)
  --check-step STEP  step of the search, a power of two from 0x4 to 0x1000 (default
                   0x1000); finer steps find odd starts and take longer
  --cache-dir DIR  folder of the check's cache (default: ~/.cache/plexu-projects)
  --io-depth N     file-system calls kept in flight at once (default 16, or the
                   settings' IoDepth); more hides the delay of a network share, 1
                   makes one call at a time
  --progress       show the progress on standard error also when it is not a terminal
                   (a plain line a second at most); on a terminal it is always shown
  --no-progress    show no progress
  -h, --help       show this help and exit
  --version        show the version and exit

Every line the window would add to its log goes to standard output; messages and
errors go to standard error.

Ctrl+C, SIGTERM or SIGHUP during a batch ends it after the file in hand: the summary
is printed with one more line saying that the run was stopped.

Exit status: 0 success; 1 an error stopped the run, the batch counted errors or a dump
could not be checked; 2 wrong usage, or a batch that the window would not allow after this
scan; 3 a start address does not fit its dump (only when 1 and 2 do not apply);
128 + the signal's number when a signal stopped the run (130 for Ctrl+C).
)"_s;
}
