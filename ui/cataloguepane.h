#pragma once

#include "catalogue/entryselection.h"

#include <QUrl>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class TCatalogueModel;
class TFMainCore;

// The window's catalogue tab: the table of every entry, a filter by name and by state, the
// counts of each state, and what can be done from a selection of rows: "Update Selected",
// "Check Selected", open a dump's or the project folder, copy a path.
class TCataloguePane : public QWidget
{
public:
    TCataloguePane(const TFMainCore& core, QWidget* parent);

    TCatalogueModel& Model() { return *m_model; }
    // The selected rows' entries, in catalogue order.
    TEntrySelection Selection() const;
    // Enables what may be done now: updating needs a catalogue that "All" may run on,
    // checking one that holds firmware, and both a selection and no work running.
    void SetAllowed(bool update, bool check);

    // What the two buttons do with the selection; set by the window.
    std::function<void(const TEntrySelection&)> UpdateSelected;
    std::function<void(const TEntrySelection&)> CheckSelected;
    // How a folder is shown in the file manager; tests put a recorder in its place.
    std::function<bool(const QUrl&)> OpenUrl;

    QLineEdit* Filter = nullptr;
    QComboBox* States = nullptr;
    QLabel* Counts = nullptr;
    QTableView* Table = nullptr;
    QPushButton* BUpdateSelected = nullptr;
    QPushButton* BCheckSelected = nullptr;
    QAction* OpenDumpFolder = nullptr;
    QAction* OpenProjectFolder = nullptr;
    QAction* CopyDumpPath = nullptr;
    QAction* CopyProjectPath = nullptr;

private:
    void UpdateCounts();
    void UpdateButtons();
    // The current row's entry; -1 when there is none.
    int CurrentEntry() const;
    QString DumpPathOf(int entry) const;
    QString ProjectPathOf(int entry) const;

    const TFMainCore& m_core;
    TCatalogueModel* m_model = nullptr;
    bool m_updateAllowed = false;
    bool m_checkAllowed = false;
};

// The counts of the states that occur, as the pane shows them: "7 entries: 2 missing, 1
// outdated, 4 orphans".
QString StateCountsText(const TCatalogueModel& model);
