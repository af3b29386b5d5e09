/*
 * Keeps a table and the matcher built from it in step by passing each replacement through Assign,
 * which leaves the flags to its callers.
 */
#include "fwstart.h"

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
    // The leading :: is needed: the member of the same name hides the free function.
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
}
