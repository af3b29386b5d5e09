/*
 * Resets the state of a run and looks after its start-address table, with output going through the
 * front end.
 */
#include "fmaincore.h"

#include "filesystem.h"
#include "frontend.h"
#include "stoprequest.h"

TFMainCore::TFMainCore(TFrontEnd& frontEnd, TFileSystem& fileSystem)
    : m_frontEnd(frontEnd), m_fileSystem(fileSystem)
{}

void TFMainCore::InitState()
{
    PlatformList.clear();
    PlatformInfo = TPlatformInfo{};
    m_frontEnd.SetCaption(QString::fromUtf16(kMainCaption));
    m_frontEnd.ClearLog();
    m_frontEnd.SetButtonEnabled(TButton::ProjectFolder, false);
    m_frontEnd.SetButtonEnabled(TButton::CreateAll, false);
    m_frontEnd.SetButtonEnabled(TButton::Update, false);
    sFwStart.clear();
    iniFwStart = true;
    m_fwStartChanged = false;
}

void TFMainCore::NormalizeFwStartTable()
{
    // The :: reaches the free function; the bare name would find this member. When it returns
    // false, the table no longer counts as read and is marked for writing at shut-down.
    if (!::NormalizeFwStartTable(sFwStart)) {
        iniFwStart = false;
        MarkFwStartChanged();
    }
}

void TFMainCore::ShowFwStartTable()
{
    m_frontEnd.ClearLog();
    for (const QString& line : FwStartTableLines(sFwStart, iniFwStart))
        m_frontEnd.AppendLog(line);
}

int TFMainCore::FindFwStartIndex(const QString& prjFN) const
{
    // Comparing contents catches any edit to the public sFwStart. This const method may write the
    // cache, so calls must not overlap across threads.
    if (m_matcherTable != sFwStart) {
        m_matcher = TFwStartMatcher(sFwStart);
        m_matcherTable = sFwStart;
    }
    return m_matcher.FindIndex(prjFN);
}

bool TFMainCore::StopRequested() const
{
    return m_stop && m_stop->IsRequested();
}
