#pragma once

#include <QString>

// The core's share of the settings that no command uses: the file they were read from, so
// that what reports on them can name it. The folders and the start-address table, which the
// commands use, are the catalogue's and the table's.
class TSettingsValue
{
public:
    const QString& IniFileName() const { return m_iniFileName; }
    void SetIniFileName(const QString& fileName) { m_iniFileName = fileName; }

private:
    QString m_iniFileName;
};
