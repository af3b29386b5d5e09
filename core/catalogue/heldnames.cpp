#include "catalogue/heldnames.h"

void THeldNames::Clear()
{
    m_prefixes.clear();
    m_names.clear();
}

void THeldNames::AddCamera(QStringView camera)
{
    m_prefixes.append(camera.toString().toCaseFolded() + u'_');
}

void THeldNames::AddName(QStringView prjFN)
{
    m_names.insert(prjFN.toString().toCaseFolded());
}

bool THeldNames::Holds(QStringView prjFN) const
{
    if (IsEmpty())
        return false;
    const QString folded = prjFN.toString().toCaseFolded();
    if (m_names.contains(folded))
        return true;
    for (const QString& prefix : m_prefixes) {
        if (folded.startsWith(prefix))
            return true;
    }
    return false;
}
