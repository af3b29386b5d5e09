#include "startcheckcommand.h"

#include "logpane.h"
#include "startcheckreport.h"
#include "startcheckrun.h"
#include "tfmain.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Misfits and dumps that could not be read stand out in the log.
void MarkMisfits(QPlainTextEdit& log, int from)
{
    QTextCharFormat format;
    format.setForeground(QColor(0xB0, 0x00, 0x00));
    format.setFontWeight(QFont::Bold);
    const QString misfit = u' ' + QString::fromUtf16(kMisfitText) + u' ';
    QTextCursor cursor(log.document());
    ForEachLogLine(*log.document(), from, [&](int position, QStringView line) {
        if (!line.contains(misfit) && !line.startsWith(u"ERROR"))
            return;
        cursor.setPosition(position);
        cursor.setPosition(position + int(line.size()), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    });
}

} // namespace

void AddStartCheckMenu(TFMain& window)
{
    QMenu* menu = window.menuBar()->addMenu(u"Check"_s);
    menu->setObjectName(u"MCheck"_s);
    QAction* newest = menu->addAction(u"Check Start Addresses"_s);
    newest->setObjectName(u"MCCheckStarts"_s);
    QAction* all = menu->addAction(u"Check Start Addresses of Every Dump"_s);
    all->setObjectName(u"MCCheckAllStarts"_s);
    QAction* apply = menu->addAction(u"Apply Suggested Start Addresses"_s);
    apply->setObjectName(u"MCApplyStarts"_s);
    QObject::connect(newest, &QAction::triggered, &window,
                     [&window] { window.MCheckStartsClick(false); });
    QObject::connect(all, &QAction::triggered, &window,
                     [&window] { window.MCheckStartsClick(true); });
    QObject::connect(apply, &QAction::triggered, &window,
                     [&window] { window.MCApplyStartsClick(); });
    // There is something to check once a refresh has found firmware, and something to apply
    // once a check made a confident suggestion.
    QObject::connect(menu, &QMenu::aboutToShow, &window, [&window, newest, all, apply] {
        const bool any = window.Core().PlatformInfo.PlatformCount > 0;
        newest->setEnabled(any);
        all->setEnabled(any);
        apply->setEnabled(!window.StartSuggestions.empty());
    });
}

void RunStartCheckCommand(TFMain& window, bool allVersions)
{
    TFMainCore& core = window.Core();
    TStartCheckParams params;
    params.AllVersions = allVersions;
    params.Jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    params.CacheFolder = window.StartCheckCacheFolder;
    params.Warn = [&window](const QString& text) { window.ShowWarning(text); };

    std::vector<TStartCheckItem> items =
        SelectStartChecks(core.PlatformList, core.sFwStart, allVersions);
    RunStartChecks(
        items, core.PlatformList, core.FileSystem(), params,
        [&window](int done, int total, const QString& camera) {
            window.ShowCheckProgress(done, total, camera);
        },
        &window.CheckStop());

    window.FlushLog();
    for (const QString& line : StartCheckLines(items, core.sFwStart, core.iniFwStart, allVersions))
        window.AppendLog(line);
    MarkMisfits(*window.MDebug, window.FlushLog());
    window.StartSuggestions = StartSuggestions(items);
}

void ApplyStartSuggestionsCommand(TFMain& window)
{
    if (window.StartSuggestions.empty())
        return;
    TFMainCore& core = window.Core();
    core.sFwStart = ApplyStartSuggestions(core.sFwStart, window.StartSuggestions);
    window.StartSuggestions.clear();
    // The table is the settings file's from now on: shut-down writes it there, the built-in
    // one included.
    core.iniFwStart = true;
    core.MarkFwStartChanged();
    core.ShowFwStartTable();
    core.TestFolders();
}
