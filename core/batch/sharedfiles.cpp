#include "batch/sharedfiles.h"

#include "base/errors.h"

TSharedFiles::TSharedFiles(const TPlatformList& list)
{
    // What the scan saw holds whichever of the entries a batch comes to.
    for (const TPlatformRecord& rec : list) {
        if (rec.FirstOfName >= 0 && rec.ExistPrjFN)
            Know(rec, {rec.PrjStamp, !rec.PrjStamp.IsSet()});
    }
}

bool TSharedFiles::MayWrite(const TPlatformRecord& rec) const
{
    return rec.FirstOfName < 0 || rec.ExistPrjFN || !m_byName.value(rec.PrjFN).Held;
}

void TSharedFiles::Commit(TFileSystem& fs, const TPlatformRecord& rec, TStagedSave& save)
{
    if (rec.FirstOfName < 0) {
        fs.CommitSave(save);
        return;
    }
    if (!rec.ExistPrjFN) {
        const TKnown exact = m_byName.value(rec.PrjFN);
        const TKnown alike = m_byGroup.value(rec.FirstOfName);
        if (exact.Stamp.IsSet()) {
            save.SetCondition({TSaveCondition::TKind::Unchanged, exact.Stamp});
        } else if (alike.Stamp.IsSet()) {
            // A name in other letters is another file where the disk tells case apart, and
            // this one is then created; where it does not, it is the file known.
            try {
                fs.CommitSave(save);
            } catch (const TFileChangedError& appeared) {
                save.SetCondition({TSaveCondition::TKind::Unchanged, alike.Stamp});
                try {
                    fs.CommitSave(save);
                } catch (const TFileChangedError&) {
                    // Not the file known either: the file of this name appeared after all.
                    throw appeared;
                }
            }
        }
    }
    if (save.IsStaged())
        fs.CommitSave(save);
    Know(rec, {save.PlacedStamp(), false});
}

void TSharedFiles::Know(const TPlatformRecord& rec, TKnown known)
{
    m_byName.insert(rec.PrjFN, known);
    m_byGroup.insert(rec.FirstOfName, known);
}
