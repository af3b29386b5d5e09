/*
 * Derives the counts and lists shown about the scanned catalogue. The platform and project getters
 * first call UpdatePlatformInfo, which fills PlatformInfo once per scan, and then read from it;
 * GetUpdateList and UnreadableDumpCount walk the catalogue on every call. Held entries still count
 * as folders or project files, but are kept out of the lists of absent ones and of pending
 * updates.
 */
#include "fmaincore.h"

#include "textrules.h"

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
    // Asked only once the project file is known to exist: without a folder it is one the batch
    // deletes.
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
    // Each flag is one bit of the index: UpdateWorkDir and UpdateFirmStart give 1 + 4 = 5, "Work
    // Dir, Firm Start". No flag gives 0, the empty text, and GetUpdateList leaves the entry out.
    return kFlagNames[(r.UpdateWorkDir ? 1 : 0) | (r.UpdateFirmSize ? 2 : 0) |
                      (r.UpdateFirmStart ? 4 : 0)];
}

} // namespace

// An empty catalogue is recounted on each call, which clears whatever an earlier one left.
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
        // The name goes into the list of the side that is missing. An entry with both sides, or
        // neither, goes into no list.
        if (!r.PrjFN.isEmpty() && r.Hold == THold::None) {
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

// list may be null when only the count is wanted; otherwise its contents are replaced.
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
    for (const TPlatformRecord& r : PlatformList) {
        const QStringView reason = UpdateReason(r);
        if (!reason.isEmpty())
            list.append(RemoveExtension(QStringView(r.PrjFN)) % u" [" % reason % u']');
    }
    // Kept in PlatformInfo as well, but recomputed here each time rather than read back.
    PlatformInfo.UpdateCount = int(list.size());
    return PlatformInfo.UpdateCount;
}

int TFMainCore::UnreadableDumpCount() const
{
    return int(
        std::count_if(PlatformList.begin(), PlatformList.end(),
                      [](const TPlatformRecord& r) { return r.Hold == THold::UnreadableDump; }));
}
