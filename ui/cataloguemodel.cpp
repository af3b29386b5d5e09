/*
 * Holds the rows a view shows as positions in the core's platform list, and answers each cell by
 * looking its position up in that list and in m_status. Attach sizes the statuses to the catalogue
 * and fills the rows; new outcomes, verdicts and filter choices refill them as a model reset,
 * while sort reorders them and moves the persistent indexes along. One position indexes the
 * platform list, the statuses and the sort keys alike, so the catalogue must not change between
 * Attach and Detach. The filter and sort choices outlive a Detach and apply again at the next
 * Attach.
 */
#include "cataloguemodel.h"

#include "base/paths.h"
#include "base/textrules.h"
#include "fmaincore.h"
#include "startcheck/startcheckrun.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

QString WithReason(const QString& text, const QString& reason)
{
    return reason.isEmpty() ? text : text + u" ("_s + reason + u')';
}

// Orders by key and, among equal keys, by catalogue position, so that a sort is stable
// whatever the order it came from.
template <typename TKey, typename TLess>
void SortByKey(std::vector<int>& rows, const std::vector<TKey>& keys, TLess less, bool descending)
{
    std::sort(rows.begin(), rows.end(), [&](int a, int b) {
        // Keys are indexed by entry, not by row, so they stay right while the rows move.
        const TKey& ka = keys[size_t(a)];
        const TKey& kb = keys[size_t(b)];
        if (less(ka, kb))
            return !descending;
        if (less(kb, ka))
            return descending;
        // Ties ignore the direction: keys {5, 7, 5} sorted descending give rows 1, 0, 2.
        return a < b;
    });
}

} // namespace

TCatalogueModel::TCatalogueModel(const TFMainCore& core, QObject* parent)
    : QAbstractTableModel(parent), m_core(core)
{}

int TCatalogueModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TCatalogueModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

qint64 TCatalogueModel::StartOf(int entry) const
{
    const TPlatformRecord& rec = m_core.Catalogue().PlatformList()[size_t(entry)];
    const QStringList& table = m_core.FwStart().sFwStart();
    qint64 start = -1;
    // The matcher was made from this table in Attach, so its index fits only while the table is
    // unchanged. A failed read returns -1 outright, whatever was left in start.
    if (rec.WorkDir.isEmpty() || table.isEmpty() ||
        !TryReadFwStart(table, m_matcher.FindIndex(rec.PrjFN), start))
        return -1;
    return start;
}

QString TCatalogueModel::Text(int entry, int column) const
{
    const TPlatformRecord& rec = m_core.Catalogue().PlatformList()[size_t(entry)];
    switch (column) {
    case Camera:
        return EntryName(rec).Camera.toString();
    case Version:
        return EntryName(rec).Version.toString();
    case DumpSize:
        // The size shown is one more than the value kept: 65535 is shown as 65536, with the
        // locale's digit grouping. A negative value leaves the cell blank, while 0 is shown as 1.
        return rec.FirmSize < 0 ? QString() : QLocale().toString(rec.FirmSize + 1);
    case Start: {
        const qint64 start = StartOf(entry);
        return start < 0 ? QString() : u"0x"_s + FormatAddress(start);
    }
    case ProjectFile:
        return WithReason(EntryStateText(m_status.State(rec, entry)), m_status.Reason(rec, entry));
    case StartCheck:
        return VerdictDescription(m_status.VerdictDetail(entry));
    default:
        break;
    }
    return QString();
}

QVariant TCatalogueModel::data(const QModelIndex& index, int role) const
{
    // Detach leaves no rows, so a query that comes while the catalogue is being rebuilt ends here
    // and never reads it.
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const int entry = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return Text(entry, index.column());
    case Qt::ToolTipRole: {
        const TPlatformRecord& rec = m_core.Catalogue().PlatformList()[size_t(entry)];
        // An entry without a WorkDir has no dump to point to, so its project file's path is shown
        // instead.
        return rec.WorkDir.isEmpty() ? m_core.Catalogue().ProjectPath() + rec.PrjFN
                                     : rec.WorkDir + QString::fromUtf16(kDumpFileName);
    }
    case Qt::TextAlignmentRole:
        if (index.column() == DumpSize || index.column() == Start)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    default:
        break;
    }
    return {};
}

QVariant TCatalogueModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of TColumn, since the section number picks the name.
    static const char16_t* const kNames[ColumnCount] = {u"Camera", u"Version",      u"Dump Size",
                                                        u"Start",  u"Project File", u"Start Check"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf16(kNames[section]) : QString();
}

void TCatalogueModel::Detach()
{
    beginResetModel();
    m_attached = false;
    m_rows.clear();
    // clear() alone would keep the buffer; this asks for the memory back while the catalogue is
    // rebuilt.
    m_rows.shrink_to_fit();
    m_status.Reset(0);
    endResetModel();
}

void TCatalogueModel::Attach()
{
    beginResetModel();
    m_attached = true;
    // The matcher and the statuses must be ready before FillRows, which takes its count from
    // m_status and may sort by StartOf.
    m_matcher = TFwStartMatcher(m_core.FwStart().sFwStart());
    m_status.Reset(m_core.Catalogue().PlatformList().size());
    FillRows();
    endResetModel();
}

void TCatalogueModel::SetOutcomes(const std::vector<TEntryOutcome>& outcomes)
{
    // Outcomes given while detached are dropped, not kept for later. Since Attach resets the
    // statuses, they have to be set after it.
    if (!m_attached)
        return;
    m_status.SetOutcomes(outcomes);
    Rebuild();
}

void TCatalogueModel::SetVerdicts(const std::vector<TStartCheckItem>& items)
{
    if (!m_attached)
        return;
    m_status.SetVerdicts(items);
    // A verdict can decide whether an entry passes the filter and where it sorts, so repainting
    // its cell would not be enough.
    Rebuild();
}

void TCatalogueModel::SetFilterText(const QString& text)
{
    // The same text again must not cause a reset, which would cost the view its selection.
    if (text == m_filterText)
        return;
    m_filterText = text;
    Rebuild();
}

void TCatalogueModel::SetStateFilter(TStateFilter filter)
{
    if (filter == m_stateFilter)
        return;
    m_stateFilter = filter;
    Rebuild();
}

void TCatalogueModel::sort(int column, Qt::SortOrder order)
{
    m_sortColumn = column;
    m_sortOrder = order;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Taken only after the signal, because receivers may make persistent indexes in answer to it.
    // The entries behind them are noted before SortRows, as the old row numbers mean nothing
    // afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> entries;
    for (const QModelIndex& index : before)
        entries.push_back(m_rows[size_t(index.row())]);
    SortRows();
    // Where each entry went, for the selection and the current row.
    std::vector<int> rowOf(m_status.Size(), -1);
    for (size_t row = 0; row < m_rows.size(); ++row)
        rowOf[size_t(m_rows[row])] = int(row);
    QModelIndexList after;
    // With rows {2, 0, 1} sorted to {0, 1, 2}, an index on row 0 stood for entry 2 and moves to
    // row 2. SortRows drops no entry, so the -1 in rowOf is never looked up here.
    for (qsizetype i = 0; i < before.size(); ++i)
        after.append(index(rowOf[size_t(entries[size_t(i)])], before[i].column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

std::array<int, kEntryStateCount> TCatalogueModel::StateCounts() const
{
    std::array<int, kEntryStateCount> counts{};
    if (!m_attached)
        return counts;
    const TPlatformList& list = m_core.Catalogue().PlatformList();
    for (size_t i = 0; i < m_status.Size(); ++i)
        ++counts[size_t(m_status.State(list[i], int(i)))];
    return counts;
}

bool TCatalogueModel::Passes(int entry) const
{
    const TPlatformRecord& rec = m_core.Catalogue().PlatformList()[size_t(entry)];
    // The name and the state filter must both let an entry through; the name may match in the
    // camera, the version or the project file's name.
    if (!m_filterText.isEmpty()) {
        const TEntryName name = EntryName(rec);
        const bool inName =
            name.Camera.contains(m_filterText, Qt::CaseInsensitive) ||
            name.Version.contains(m_filterText, Qt::CaseInsensitive) ||
            RemoveExtension(QStringView(rec.PrjFN)).contains(m_filterText, Qt::CaseInsensitive);
        if (!inName)
            return false;
    }
    const TEntryState state = m_status.State(rec, entry);
    // Misfits and part of Errors look at the verdict rather than the state, so an entry whose
    // project file is in order can still be listed there.
    switch (m_stateFilter) {
    case TStateFilter::All:
        return true;
    case TStateFilter::Pending:
        return state == TEntryState::Missing || state == TEntryState::Outdated ||
               state == TEntryState::Orphan;
    case TStateFilter::Orphans:
        return state == TEntryState::Orphan;
    case TStateFilter::Misfits:
        return m_status.Verdict(entry) == TVerdict::DoesNotFit;
    case TStateFilter::Errors:
        return state == TEntryState::Failed || state == TEntryState::DumpUnreadable ||
               m_status.Verdict(entry) == TVerdict::Error;
    }
    // Reached only with a value outside the enumeration, which then filters by name alone.
    return true;
}

void TCatalogueModel::Rebuild()
{
    // While detached the new choice is just kept; Attach fills the rows by it.
    if (!m_attached)
        return;
    // The rows shown change: a reset is the one notice a view takes for that in one step.
    beginResetModel();
    FillRows();
    endResetModel();
}

void TCatalogueModel::FillRows()
{
    m_rows.clear();
    const int count = int(m_status.Size());
    for (int entry = 0; entry < count; ++entry)
        if (Passes(entry))
            m_rows.push_back(entry);
    SortRows();
}

void TCatalogueModel::SortRows()
{
    const bool descending = m_sortOrder == Qt::DescendingOrder;
    // Without a sort column the order asked for is ignored and positions ascend. The sort is still
    // needed, as the rows may stand in an earlier column's order.
    if (m_sortColumn < 0 || m_rows.empty()) {
        std::sort(m_rows.begin(), m_rows.end());
        return;
    }
    // Keys of every entry, made once for the sort and dropped after it.
    const TPlatformList& list = m_core.Catalogue().PlatformList();
    const size_t count = m_status.Size();
    switch (m_sortColumn) {
    case Camera:
    case Version: {
        // Sized for the whole catalogue so that an entry can index it, but filled only for the
        // rows shown. The keys are views, so their text must outlive the loop's local name.
        std::vector<QStringView> keys(count);
        for (const int entry : m_rows) {
            const TEntryName name = EntryName(list[size_t(entry)]);
            keys[size_t(entry)] = m_sortColumn == Camera ? name.Camera : name.Version;
        }
        SortByKey(
            m_rows, keys,
            [](QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) < 0; },
            descending);
        return;
    }
    case DumpSize:
    case Start: {
        // StartOf runs once per row here instead of at each comparison. Entries without a start
        // have the key -1 and so come first when ascending.
        std::vector<qint64> keys(count);
        for (const int entry : m_rows)
            keys[size_t(entry)] =
                m_sortColumn == DumpSize ? list[size_t(entry)].FirmSize : StartOf(entry);
        SortByKey(m_rows, keys, std::less<qint64>(), descending);
        return;
    }
    default:
        break;
    }
    // By state or verdict, in the order they are told apart.
    std::vector<int> keys(count);
    // States and verdicts sort by their enumeration values, not by the text shown, so reordering
    // either enumeration changes the order of the rows.
    for (const int entry : m_rows)
        keys[size_t(entry)] = m_sortColumn == ProjectFile
                                  ? int(m_status.State(list[size_t(entry)], entry))
                                  : int(m_status.Verdict(entry));
    SortByKey(m_rows, keys, std::less<int>(), descending);
}
