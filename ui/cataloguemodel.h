#pragma once

#include "entrystatus.h"
#include "starttable/fwstarttable.h"

#include <QAbstractTableModel>

#include <array>
#include <vector>

class TFMainCore;
struct TStartCheckItem;

// The catalogue as a table: one row per entry of the core's catalogue, read from it where it
// lies, with what the last batch did and the last check found kept beside it (TEntryStatus,
// two bytes an entry) and the rows shown, filtered and sorted, as positions in it (four
// bytes an entry). Lives on the window's thread, and reads the catalogue only while no work
// rebuilds it: work that rescans detaches it first and attaches it again once it has ended.
class TCatalogueModel : public QAbstractTableModel
{
public:
    enum TColumn
    {
        Camera,
        Version,
        DumpSize,
        Start,
        ProjectFile, // the project file's state
        StartCheck,  // the start check's verdict
        ColumnCount,
    };

    // The state choice of the table's filter.
    enum class TStateFilter
    {
        All,
        Pending, // missing, outdated or orphaned: what "Update" would change
        Orphans,
        Misfits, // the check found that the start does not fit
        Errors,  // a batch's error, a dump that cannot be read, a check's error
    };

    explicit TCatalogueModel(const TFMainCore& core, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // No rows until Attach: the catalogue is about to be rebuilt.
    void Detach();
    // The catalogue as it now stands, nothing done to it and nothing checked.
    void Attach();
    bool IsAttached() const { return m_attached; }

    void SetOutcomes(const std::vector<TEntryOutcome>& outcomes);
    void SetVerdicts(const std::vector<TStartCheckItem>& items);
    void SetFilterText(const QString& text);
    void SetStateFilter(TStateFilter filter);

    // The catalogue position of a row shown.
    int EntryAt(int row) const { return m_rows[size_t(row)]; }
    // Entries of the whole catalogue in each state, whatever the filter shows.
    std::array<int, kEntryStateCount> StateCounts() const;
    int EntryCount() const { return m_attached ? int(m_status.Size()) : 0; }
    const TEntryStatus& Status() const { return m_status; }
    // The table's start for the entry's project file; -1 for an orphan or none.
    qint64 StartOf(int entry) const;

private:
    bool Passes(int entry) const;
    // Filters and sorts the rows anew, the view told of it as a change of layout.
    void Rebuild();
    // The rows that pass the filter, in the order asked for.
    void FillRows();
    void SortRows();
    QString Text(int entry, int column) const;

    const TFMainCore& m_core;
    TEntryStatus m_status;
    TFwStartMatcher m_matcher;
    std::vector<int> m_rows;
    bool m_attached = false;
    int m_sortColumn = -1; // -1: the catalogue's order
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_filterText;
    TStateFilter m_stateFilter = TStateFilter::All;
};
