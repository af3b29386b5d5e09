#pragma once

#include "starttable/fwstarttable.h"

#include <QString>
#include <QStringList>

#include <vector>

// The start-address table as the run holds it (its lines: see fwstarttable.h), where it came
// from, and whether shut-down writes it back.
class TFwStart
{
public:
    const QStringList& sFwStart() const { return m_sFwStart; }
    // Whether the table is the settings file's (else the built-in one).
    bool iniFwStart() const { return m_iniFwStart; }

    // Start-up's empty table, which counts as read from the file and as unchanged.
    void Clear();
    // The table as read, before NormalizeFwStartTable brings it into shape.
    void SetFwStart(const QStringList& table);
    void NormalizeFwStartTable();
    // A table a command made: the settings file's from now on, so that shut-down writes it
    // there, the built-in one included.
    void ApplyFwStartEdit(const QStringList& table);

    // Whether shut-down writes the table into the settings file. Bringing what start-up read
    // into shape is no change, so lines the table rejected or tidied stay in the file as the
    // user wrote them. A command that edits the table marks it; so does start-up when it
    // installs the built-in table for want of one, so that the next start reads it from the
    // file.
    void MarkFwStartChanged() { m_fwStartChanged = true; }
    bool FwStartChanged() const { return m_fwStartChanged; }

    int FindFwStartIndex(const QString& prjFN) const { return m_matcher.FindIndex(prjFN); }
    // The start address the table gives for the file's camera; false when the table is empty
    // or its line does not read as one.
    bool TableStart(const QString& prjFN, qint64& start) const;

private:
    void Assign(const QStringList& table);

    QStringList m_sFwStart;
    bool m_iniFwStart = true;
    bool m_fwStartChanged = false;
    // The table's prefixes split once for the scans, which ask for every project file.
    TFwStartMatcher m_matcher;
    // Each line's start address as read once, -1 where it does not read.
    std::vector<qint64> m_starts;
};
