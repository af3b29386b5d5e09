#include "startcheckcommand.h"

#include "cataloguemodel.h"
#include "cataloguepane.h"
#include "logpane.h"
#include "startcheck/startcheckreport.h"
#include "startcheck/startcheckrun.h"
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
        const bool any = window.Core().Catalogue().GetPlatformCount() > 0;
        newest->setEnabled(any);
        all->setEnabled(any);
        apply->setEnabled(!window.StartSuggestions.empty());
    });
}

TStartCheckOutcome RunStartCheck(TFMain& window, bool allVersions, const TEntrySelection& selection)
{
    TFMainCore& core = window.Core();
    TStartCheckParams params;
    params.AllVersions = allVersions;
    params.Jobs = int(std::max(1u, std::thread::hardware_concurrency()));
    params.CacheFolder = window.StartCheckCacheFolder;
    params.Warn = [&window](const QString& text) { window.ShowWarning(text); };

    const TPlatformList& list = core.Catalogue().PlatformList();
    const TFwStart& table = core.FwStart();
    std::vector<TStartCheckItem> items =
        SelectStartChecks(list, table.sFwStart(), allVersions, selection);
    RunStartChecks(
        items, list, core.Context().FileSystem(), params,
        [&window](int done, int total, const QString& camera) {
            window.ShowCheckProgress(done, total, camera);
        },
        &window.CheckStop());

    return {StartCheckLines(items, table.sFwStart(), table.iniFwStart(), allVersions),
            StartSuggestions(items), std::move(items)};
}

void ShowStartCheckOutcome(TFMain& window, const TStartCheckOutcome& outcome)
{
    window.FlushLog();
    for (const QString& line : outcome.Lines)
        window.AppendLog(line);
    MarkMisfits(*window.MDebug, window.FlushLog());
    window.StartSuggestions = outcome.Suggestions;
    window.CataloguePane->Model().SetVerdicts(outcome.Items);
}

void ApplyStartSuggestionsCommand(TFMainCore& core,
                                  const std::vector<TStartSuggestion>& suggestions)
{
    core.FwStart().ApplyFwStartEdit(ApplyStartSuggestions(core.FwStart().sFwStart(), suggestions));
    core.ShowFwStartTable();
    core.Catalogue().TestFolders();
}
