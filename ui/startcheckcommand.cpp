/*
 * Builds the menu of the start check, colours the check's bad log lines and applies its
 * suggestions. The window flushes its gathered log before the marking, which sees only what the
 * document holds; the apply runs on the window's worker, so it goes through the core and touches
 * no widget.
 */
#include "startcheckcommand.h"

#include "fmaincore.h"
#include "logpane.h"
#include "startcheck/startcheckreport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextCursor>

using namespace Qt::StringLiterals;

TStartCheckMenu AddStartCheckMenu(QMenuBar& menuBar, TFMainCore& core)
{
    QMenu* menu = menuBar.addMenu(u"Check"_s);
    menu->setObjectName(u"MCheck"_s);
    TStartCheckMenu items;
    items.CheckStarts = menu->addAction(u"Check Start Addresses"_s);
    items.CheckStarts->setObjectName(u"MCCheckStarts"_s);
    items.CheckAllStarts = menu->addAction(u"Check Start Addresses of Every Dump"_s);
    items.CheckAllStarts->setObjectName(u"MCCheckAllStarts"_s);
    items.ApplyStarts = menu->addAction(u"Apply Suggested Start Addresses"_s);
    items.ApplyStarts->setObjectName(u"MCApplyStarts"_s);
    // There is something to check once a refresh has found firmware, and something to apply
    // once a check made a confident suggestion.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&core, items] {
        // Runs after this function has returned: items is a copy of the pointers, but core is a
        // reference and must outlive the menu.
        const bool any = core.Catalogue().GetPlatformCount() > 0;
        items.CheckStarts->setEnabled(any);
        items.CheckAllStarts->setEnabled(any);
        items.ApplyStarts->setEnabled(!core.StartChecker().Suggestions().empty());
    });
    return items;
}

void MarkMisfits(QPlainTextEdit& log, int from)
{
    QTextCharFormat format;
    format.setForeground(QColor(0xB0, 0x00, 0x00));
    format.setFontWeight(QFont::Bold);
    // The spaces keep a longer word that contains the text from matching.
    const QString misfit = u' ' + QString::fromUtf16(kMisfitText) + u' ';
    QTextCursor cursor(log.document());
    ForEachLogLine(*log.document(), from, [&](int position, QStringView line) {
        if (!line.contains(misfit) && !line.startsWith(u"ERROR"))
            return;
        cursor.setPosition(position);
        // A line of 12 characters at position 200 selects 200 to 212, without its separator.
        // Formatting moves no text, so later positions still hold.
        cursor.setPosition(position + int(line.size()), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    });
}

void ApplyStartSuggestionsCommand(TFMainCore& core)
{
    core.StartChecker().ApplySuggestions();
    core.ShowFwStartTable();
    core.Catalogue().TestFolders();
}
