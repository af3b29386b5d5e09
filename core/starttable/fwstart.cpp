#include "starttable/fwstart.h"

void TFwStart::Clear()
{
    Assign({});
    m_iniFwStart = true;
    m_fwStartChanged = false;
}

void TFwStart::SetFwStart(const QStringList& table)
{
    Assign(table);
}

void TFwStart::NormalizeFwStartTable()
{
    QStringList table = m_sFwStart;
    const bool read = ::NormalizeFwStartTable(table);
    Assign(table);
    if (!read) {
        m_iniFwStart = false;
        MarkFwStartChanged();
    }
}

void TFwStart::ApplyFwStartEdit(const QStringList& table)
{
    Assign(table);
    m_iniFwStart = true;
    MarkFwStartChanged();
}

void TFwStart::Assign(const QStringList& table)
{
    m_sFwStart = table;
    m_matcher = TFwStartMatcher(m_sFwStart);
    // The scans ask for the start of every project file.
    m_starts.assign(size_t(m_sFwStart.size()), -1);
    for (qsizetype i = 0; i < m_sFwStart.size(); ++i)
        TryReadFwStart(m_sFwStart, int(i), m_starts[size_t(i)]);
}

bool TFwStart::TableStart(const QString& prjFN, qint64& start) const
{
    if (m_starts.empty())
        return false;
    const qint64 value = m_starts[size_t(m_matcher.FindIndex(prjFN))];
    if (value < 0)
        return false;
    start = value;
    return true;
}
