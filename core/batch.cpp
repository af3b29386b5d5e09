#include "filesystem.h"
#include "fmaincore.h"
#include "frontend.h"

using namespace Qt::StringLiterals;

void TFMainCore::ProcessProjectFiles(bool updateMode)
{
    int total = 0;
    int ok = 0;
    int errors = 0;
    m_frontEnd.AppendLog(QString());
    m_frontEnd.AppendLog(u"Process Projectfiles ..."_s);

    for (size_t i = 0; i < PlatformList.size(); ++i) {
        const TPlatformRecord& rec = PlatformList[i];
        if (rec.PrjFN.isEmpty())
            continue;
        if (!rec.WorkDir.isEmpty()) {
            bool written = false;
            if (ProcessProjectFile(int(i), updateMode, written)) {
                ++total;
                if (written)
                    ++ok;
                else
                    ++errors;
            }
            continue;
        }
        // A project file whose firmware folder is gone.
        ++total;
        if (m_fileSystem.DeleteFile(PlatformInfo.ProjectPath + rec.PrjFN)) {
            ++ok;
            m_frontEnd.AppendLog(u"Delete Projectfile: "_s + rec.PrjFN);
        } else {
            ++errors;
        }
    }

    m_frontEnd.AppendLog(QString());
    m_frontEnd.AppendLog(u"Summary Process Projectfiles"_s);
    m_frontEnd.AppendLog(u"Files Total    : "_s + QString::number(total));
    m_frontEnd.AppendLog(u"Files OK       : "_s + QString::number(ok));
    m_frontEnd.AppendLog(u"Files ERROR: "_s + QString::number(errors));
}

void TFMainCore::BCreateAllClick()
{
    m_frontEnd.SetButtonEnabled(TButton::CreateAll, false);
    m_frontEnd.SetButtonEnabled(TButton::Update, false);
    ProcessProjectFiles(false);
}

void TFMainCore::BUpdateClick()
{
    m_frontEnd.SetButtonEnabled(TButton::CreateAll, false);
    m_frontEnd.SetButtonEnabled(TButton::Update, false);
    ProcessProjectFiles(true);
}
