/*
 * Builds the catalogue tab's widgets and ties them to a TCatalogueModel that the pane owns. The
 * filter box and the state choice feed the model, and its reset and layout signals bring the
 * counts, buttons and actions up to date. Rows are turned into catalogue positions through EntryAt
 * before they leave the pane or lead to a path, because a row number holds only until the next
 * filter or sort. The buttons act on the selected rows through functions the window sets, while
 * most of the actions work on the current row.
 */
#include "cataloguepane.h"

#include "base/paths.h"
#include "cataloguemodel.h"
#include "fmaincore.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The state filter's choices, in the order of TCatalogueModel::TStateFilter.
constexpr const char16_t* kStateChoices[] = {u"All states", u"Pending", u"Orphans", u"Does not fit",
                                             u"Errors"};

// Plural of a state's name in the counts: "4 orphans", "2 missing".
QString Counted(int count, TEntryState state)
{
    const QString text = EntryStateText(state);
    // Only these two states take a plural of their own; the others read the same for any number. A
    // count of 1 falls through to the state's plain text.
    if (count != 1 && state == TEntryState::Orphan)
        return u"%1 orphans"_s.arg(count);
    if (count != 1 && state == TEntryState::Failed)
        return u"%1 errors"_s.arg(count);
    // The number goes in first, so the state's text is never searched for place markers.
    return u"%1 %2"_s.arg(count).arg(text);
}

} // namespace

QString StateCountsText(const TCatalogueModel& model)
{
    // A detached model has no entries and no rows, which gives "0 entries" and nothing more.
    const int entries = model.EntryCount();
    QString text = entries == 1 ? u"1 entry"_s : u"%1 entries"_s.arg(entries);
    QStringList parts;
    const auto counts = model.StateCounts();
    for (int s = 0; s < kEntryStateCount; ++s)
        if (counts[size_t(s)] > 0)
            parts << Counted(counts[size_t(s)], TEntryState(s));
    if (!parts.isEmpty())
        text += u": "_s + parts.join(u", "_s);
    // The counts cover the whole catalogue, so a filter that hides rows is told apart: 7 entries
    // with 3 rows left end in "(3 shown)".
    if (model.rowCount() != entries)
        text += u" (%1 shown)"_s.arg(model.rowCount());
    return text;
}

TCataloguePane::TCataloguePane(const TFMainCore& core, QWidget* parent)
    : QWidget(parent), m_core(core), m_model(new TCatalogueModel(core, this))
{
    setObjectName(u"CataloguePane"_s);
    OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    Filter = new QLineEdit(this);
    Filter->setObjectName(u"CatalogueFilter"_s);
    Filter->setPlaceholderText(u"Filter by camera or version"_s);
    Filter->setClearButtonEnabled(true);
    Filter->setAccessibleName(u"Filter by camera or version"_s);
    States = new QComboBox(this);
    States->setObjectName(u"CatalogueStates"_s);
    States->setAccessibleName(u"Show entries in state"_s);
    for (const char16_t* choice : kStateChoices)
        States->addItem(QString::fromUtf16(choice));
    auto* filterLabel = new QLabel(u"&Filter:"_s, this);
    filterLabel->setBuddy(Filter);
    auto* statesLabel = new QLabel(u"&Show:"_s, this);
    statesLabel->setBuddy(States);

    Counts = new QLabel(this);
    Counts->setObjectName(u"CatalogueCounts"_s);
    Counts->setTextFormat(Qt::PlainText);
    Counts->setWordWrap(true);

    Table = new QTableView(this);
    Table->setObjectName(u"CatalogueTable"_s);
    Table->setAccessibleName(u"Catalogue"_s);
    // The view gets a new selection model with its model, so this must come before anything is
    // connected to selectionModel() below.
    Table->setModel(m_model);
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Turning sorting on sorts at once by the header's current section. The indicator is therefore
    // cleared after it, which passes -1 to the model's sort and brings back the catalogue's order.
    Table->setSortingEnabled(true);
    // No sort indicator at first: the rows stand in the catalogue's order until one is asked.
    Table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    Table->horizontalHeader()->setStretchLastSection(true);
    Table->verticalHeader()->hide();
    // Rows of one height that the view never measures: 100,000 of them scroll at once.
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
    // The fixed row height has room for one line of text only.
    Table->setWordWrap(false);
    // With this policy the actions added to the table make up its context menu.
    Table->setContextMenuPolicy(Qt::ActionsContextMenu);

    BUpdateSelected = new QPushButton(u"Update Selected"_s, this);
    BUpdateSelected->setObjectName(u"BUpdateSelected"_s);
    BCheckSelected = new QPushButton(u"Check Selected"_s, this);
    BCheckSelected->setObjectName(u"BCheckSelected"_s);

    const auto action = [this](const QString& text, const QKeySequence& keys, const QString& name) {
        auto* a = new QAction(text, Table);
        a->setObjectName(name);
        a->setShortcut(keys);
        // The keys work only while the table itself has the focus, so Ctrl+C in the filter box
        // still copies the text selected there.
        a->setShortcutContext(Qt::WidgetShortcut);
        Table->addAction(a);
        return a;
    };
    OpenDumpFolder = action(u"Open Dump Folder"_s, QKeySequence(u"Ctrl+O"_s), u"OpenDumpFolder"_s);
    OpenProjectFolder =
        action(u"Open Project Folder"_s, QKeySequence(u"Ctrl+Shift+O"_s), u"OpenProjectFolder"_s);
    CopyDumpPath = action(u"Copy Dump Path"_s, QKeySequence::Copy, u"CopyDumpPath"_s);
    CopyProjectPath =
        action(u"Copy Project File Path"_s, QKeySequence(u"Ctrl+Shift+C"_s), u"CopyProjectPath"_s);

    auto* filters = new QHBoxLayout;
    filters->addWidget(filterLabel);
    filters->addWidget(Filter, 1);
    filters->addWidget(statesLabel);
    filters->addWidget(States);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BUpdateSelected);
    buttons->addWidget(BCheckSelected);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(filters);
    layout->addWidget(Counts);
    layout->addWidget(Table, 1);
    layout->addLayout(buttons);

    connect(Filter, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model->SetFilterText(text); });
    // The index is cast straight to the enumeration: choice 3, "Does not fit", becomes Misfits.
    connect(States, &QComboBox::currentIndexChanged, this,
            [this](int choice) { m_model->SetStateFilter(TCatalogueModel::TStateFilter(choice)); });
    const auto modelChanged = [this] {
        UpdateCounts();
        UpdateButtons();
    };
    // A reset clears the selection without a selectionChanged signal, so the buttons would stay
    // enabled if they were not updated from here too.
    connect(m_model, &QAbstractItemModel::modelReset, this, modelChanged);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, modelChanged);
    connect(Table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateButtons(); });
    // The current row can move while the selection stays, as with Ctrl and an arrow key, and the
    // path actions depend on the current row.
    connect(Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { UpdateButtons(); });
    connect(BUpdateSelected, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a click does nothing until the window has set
        // one.
        if (UpdateSelected)
            UpdateSelected(Selection());
    });
    connect(BCheckSelected, &QPushButton::clicked, this, [this] {
        if (CheckSelected)
            CheckSelected(Selection());
    });
    connect(OpenDumpFolder, &QAction::triggered, this, [this] {
        // The entry is worked out when the action is triggered, so no position is kept across a
        // reset. absolutePath() drops the file name and leaves the folder.
        if (const QString path = DumpPathOf(CurrentEntry()); !path.isEmpty())
            OpenUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
    connect(OpenProjectFolder, &QAction::triggered, this, [this] {
        // This folder is the same for the whole catalogue, so no entry is looked up; an empty path
        // opens nothing.
        if (!m_core.Catalogue().ProjectPath().isEmpty())
            OpenUrl(QUrl::fromLocalFile(m_core.Catalogue().ProjectPath()));
    });
    connect(CopyDumpPath, &QAction::triggered, this, [this] {
        if (const QString path = DumpPathOf(CurrentEntry()); !path.isEmpty())
            QApplication::clipboard()->setText(path);
    });
    connect(CopyProjectPath, &QAction::triggered, this, [this] {
        if (const QString path = ProjectPathOf(CurrentEntry()); !path.isEmpty())
            QApplication::clipboard()->setText(path);
    });

    // No signal has come yet, so the first texts and enabled states are set by hand.
    UpdateCounts();
    UpdateButtons();
}

TEntrySelection TCataloguePane::Selection() const
{
    std::vector<int> entries;
    // selectedRows() gives one index for each selected row, so an entry is taken once and not once
    // per column.
    for (const QModelIndex& index : Table->selectionModel()->selectedRows())
        entries.push_back(m_model->EntryAt(index.row()));
    return TEntrySelection(std::move(entries));
}

void TCataloguePane::SetAllowed(bool update, bool check)
{
    // Kept rather than applied once, because UpdateButtons needs them again whenever the selection
    // changes.
    m_updateAllowed = update;
    m_checkAllowed = check;
    UpdateButtons();
}

void TCataloguePane::UpdateCounts()
{
    Counts->setText(StateCountsText(*m_model));
}

void TCataloguePane::UpdateButtons()
{
    // Two things are asked here: the buttons need a selection, the actions a current row, and
    // either can exist without the other.
    const bool any = Table->selectionModel()->hasSelection();
    BUpdateSelected->setEnabled(m_updateAllowed && any);
    BCheckSelected->setEnabled(m_checkAllowed && any);
    const int entry = CurrentEntry();
    // An entry without a WorkDir has no dump path, so only its two project actions stay enabled.
    const bool dump = !DumpPathOf(entry).isEmpty();
    OpenDumpFolder->setEnabled(dump);
    CopyDumpPath->setEnabled(dump);
    OpenProjectFolder->setEnabled(entry >= 0);
    CopyProjectPath->setEnabled(entry >= 0);
}

int TCataloguePane::CurrentEntry() const
{
    const QModelIndex current = Table->currentIndex();
    // EntryAt does no range check of its own, so a row past the end of the model has to be stopped
    // here.
    if (!current.isValid() || current.row() >= m_model->rowCount())
        return -1;
    return m_model->EntryAt(current.row());
}

QString TCataloguePane::DumpPathOf(int entry) const
{
    // Takes the -1 of CurrentEntry, so callers can pass its result on and need only test for an
    // empty path.
    if (entry < 0)
        return QString();
    const TPlatformRecord& rec = m_core.Catalogue().PlatformList()[size_t(entry)];
    // No separator is put between the two parts, so WorkDir must already end in one.
    return rec.WorkDir.isEmpty() ? QString() : rec.WorkDir + QString::fromUtf16(kDumpFileName);
}

QString TCataloguePane::ProjectPathOf(int entry) const
{
    if (entry < 0)
        return QString();
    // ProjectPath() is joined the same way and must bring its own separator at the end.
    return m_core.Catalogue().ProjectPath() +
           m_core.Catalogue().PlatformList()[size_t(entry)].PrjFN;
}
