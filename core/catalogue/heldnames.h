#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// Project file names that no scan may judge, because an entry that would pair with them is a
// link that leads nowhere or in a loop: a camera folder, or its "sub" folder, stands for every
// "<camera>_*.prj", a version folder or a project file for one name. Such a file is neither an
// orphan nor absent, so no batch deletes, writes or patches it on that evidence. Names match
// without regard to letter case, as the scans match them.
class THeldNames
{
public:
    void Clear();
    void AddCamera(QStringView camera);
    void AddName(QStringView prjFN);
    bool Holds(QStringView prjFN) const;
    bool IsEmpty() const { return m_prefixes.isEmpty() && m_names.isEmpty(); }

private:
    QStringList m_prefixes;
    QSet<QString> m_names;
};
