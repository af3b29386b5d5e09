#include "fmaincore.h"

#include "textrules.h"

void TFMainCore::UpdatePlatformInfo()
{
    // Only a rescan changes the catalogue, and the refresh zeroes the length before each
    // one, so an unchanged length means the summary still holds.
    if (!PlatformList.empty() && int(PlatformList.size()) == PlatformInfo.LastPlatformRecordLength)
        return;
    PlatformInfo.PlatformCount = 0;
    PlatformInfo.ProjectCount = 0;
    PlatformInfo.AbsentPlatformList.clear();
    PlatformInfo.AbsentProjectList.clear();
    for (const TPlatformRecord& r : PlatformList) {
        const bool hasFolder = !r.WorkDir.isEmpty();
        if (hasFolder)
            ++PlatformInfo.PlatformCount;
        if (r.ExistPrjFN)
            ++PlatformInfo.ProjectCount;
        if (!r.PrjFN.isEmpty()) {
            if (!hasFolder && r.ExistPrjFN)
                PlatformInfo.AbsentPlatformList.append(r.PrjFN);
            else if (hasFolder && !r.ExistPrjFN)
                PlatformInfo.AbsentProjectList.append(r.PrjFN);
        }
    }
    PlatformInfo.LastPlatformRecordLength = int(PlatformList.size());
}

int TFMainCore::GetPlatformCount()
{
    UpdatePlatformInfo();
    return PlatformInfo.PlatformCount;
}

int TFMainCore::GetProjectCount()
{
    UpdatePlatformInfo();
    return PlatformInfo.ProjectCount;
}

int TFMainCore::GetAbsentPlatformList(QStringList* list)
{
    UpdatePlatformInfo();
    if (list)
        *list = PlatformInfo.AbsentPlatformList;
    return int(PlatformInfo.AbsentPlatformList.size());
}

int TFMainCore::GetAbsentProjectList(QStringList* list)
{
    UpdatePlatformInfo();
    if (list)
        *list = PlatformInfo.AbsentProjectList;
    return int(PlatformInfo.AbsentProjectList.size());
}

int TFMainCore::GetUpdateList(QStringList& list)
{
    list.clear();
    QStringList reasons;
    for (const TPlatformRecord& r : PlatformList) {
        QString reason;
        if (!r.ExistPrjFN) {
            reason = QStringLiteral("Create");
        } else if (r.WorkDir.isEmpty()) {
            reason = QStringLiteral("Delete");
        } else {
            reasons.clear();
            if (r.UpdateWorkDir)
                reasons.append(QStringLiteral("Work Dir"));
            if (r.UpdateFirmSize)
                reasons.append(QStringLiteral("Firm Size"));
            if (r.UpdateFirmStart)
                reasons.append(QStringLiteral("Firm Start"));
            reason = reasons.join(QStringLiteral(", "));
        }
        if (!reason.isEmpty())
            list.append(RemoveExtension(r.PrjFN) + QStringLiteral(" [") + reason + u']');
    }
    PlatformInfo.UpdateCount = int(list.size());
    return PlatformInfo.UpdateCount;
}
