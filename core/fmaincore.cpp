#include "fmaincore.h"

#include "work/frontend.h"

TFMainCore::TFMainCore(TFrontEnd& frontEnd, TFileSystem& fileSystem)
    : m_context(frontEnd, fileSystem)
{}

void TFMainCore::InitState()
{
    m_catalogue.Clear();
    TFrontEnd& frontEnd = m_context.FrontEnd();
    frontEnd.SetCaption(QString::fromUtf16(kMainCaption));
    frontEnd.ClearLog();
    frontEnd.SetButtonEnabled(TButton::ProjectFolder, false);
    frontEnd.SetButtonEnabled(TButton::CreateAll, false);
    frontEnd.SetButtonEnabled(TButton::Update, false);
    m_fwStart.Clear();
}

void TFMainCore::ShowFwStartTable()
{
    TFrontEnd& frontEnd = m_context.FrontEnd();
    frontEnd.ClearLog();
    for (const QString& line : FwStartTableLines(m_fwStart.sFwStart(), m_fwStart.iniFwStart()))
        frontEnd.AppendLog(line);
}
