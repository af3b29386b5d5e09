#include "companionoptions.h"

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
    return nullptr;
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

        if (inlineValue && (name == u"--all" || name == u"--update" || name == u"--help" ||
                            name == u"--version")) {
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
       plexu-projects-cli --help | --version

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
  -h, --help       show this help and exit
  --version        show the version and exit

Every line the window would add to its log goes to standard output; messages and
errors go to standard error.

Ctrl+C, SIGTERM or SIGHUP during a batch ends it after the file in hand: the summary
is printed with one more line saying that the run was stopped.

Exit status: 0 success; 1 an error stopped the run or the batch counted errors;
2 wrong usage, or a batch that the window would not allow after this scan;
128 + the signal's number when a signal stopped the run (130 for Ctrl+C).
)"_s;
}
