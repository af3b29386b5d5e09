#include "catalogue/catalogue.h"

#include "base/textrules.h"

#include <QStringBuilder>

#include <algorithm>

namespace {

// What an entry's line in the update list says in brackets; empty when nothing is pending.
QStringView UpdateReason(const TPlatformRecord& r)
{
    if (r.Hold != THold::None)
        return {};
    if (!r.ExistPrjFN)
        return u"Create";
    if (r.WorkDir.isEmpty())
        return u"Delete";
    // The names of the set flags in their order, joined by ", ".
    static constexpr QStringView kFlagNames[] = {u"",
                                                 u"Work Dir",
                                                 u"Firm Size",
                                                 u"Work Dir, Firm Size",
                                                 u"Firm Start",
                                                 u"Work Dir, Firm Start",
                                                 u"Firm Size, Firm Start",
                                                 u"Work Dir, Firm Size, Firm Start"};
    return kFlagNames[(r.UpdateWorkDir ? 1 : 0) | (r.UpdateFirmSize ? 2 : 0) |
                      (r.UpdateFirmStart ? 4 : 0)];
}

} // namespace

void TCatalogue::UpdatePlatformInfo()
{
    // Only a rescan changes the catalogue, and the refresh zeroes the length before each
    // one, so an unchanged length means the summary still holds.
    if (!m_platformList.empty() &&
        int(m_platformList.size()) == m_platformInfo.LastPlatformRecordLength)
        return;
    m_platformInfo.PlatformCount = 0;
    m_platformInfo.ProjectCount = 0;
    m_platformInfo.AbsentPlatformList.clear();
    m_platformInfo.AbsentProjectList.clear();
    for (const TPlatformRecord& r : m_platformList) {
        const bool hasFolder = !r.WorkDir.isEmpty();
        if (hasFolder)
            ++m_platformInfo.PlatformCount;
        if (r.ExistPrjFN)
            ++m_platformInfo.ProjectCount;
        if (!r.PrjFN.isEmpty() && r.Hold == THold::None) {
            if (!hasFolder && r.ExistPrjFN)
                m_platformInfo.AbsentPlatformList.append(r.PrjFN);
            else if (hasFolder && !r.ExistPrjFN)
                m_platformInfo.AbsentProjectList.append(r.PrjFN);
        }
    }
    m_platformInfo.LastPlatformRecordLength = int(m_platformList.size());
}

int TCatalogue::GetPlatformCount()
{
    UpdatePlatformInfo();
    return m_platformInfo.PlatformCount;
}

int TCatalogue::GetProjectCount()
{
    UpdatePlatformInfo();
    return m_platformInfo.ProjectCount;
}

QStringList TCatalogue::GetAbsentPlatformList()
{
    UpdatePlatformInfo();
    return m_platformInfo.AbsentPlatformList;
}

QStringList TCatalogue::GetAbsentProjectList()
{
    UpdatePlatformInfo();
    return m_platformInfo.AbsentProjectList;
}

QStringList TCatalogue::GetUpdateList()
{
    QStringList list;
    for (const TPlatformRecord& r : m_platformList) {
        const QStringView reason = UpdateReason(r);
        if (!reason.isEmpty())
            list.append(RemoveExtension(QStringView(r.PrjFN)) % u" [" % reason % u']');
    }
    m_platformInfo.UpdateCount = int(list.size());
    return list;
}

int TCatalogue::UnreadFileCount() const
{
    return int(
        std::count_if(m_platformList.begin(), m_platformList.end(), [](const TPlatformRecord& r) {
            return r.Hold == THold::UnreadableDump || r.Hold == THold::LargeProjectFile;
        }));
}
