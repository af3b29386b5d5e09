#include "catalogue/entrystate.h"

#include "base/paths.h"
#include "base/textrules.h"

using namespace Qt::StringLiterals;

namespace {

struct TStateWords
{
    const char16_t* Text;
    const char16_t* Key;
};

constexpr TStateWords kStateWords[kEntryStateCount] = {
    {u"up to date", u"up_to_date"},
    {u"missing", u"missing"},
    {u"outdated", u"outdated"},
    {u"orphan", u"orphan"},
    {u"held", u"held"},
    {u"dump unreadable", u"dump_unreadable"},
    {u"written", u"written"},
    {u"patched", u"patched"},
    {u"deleted", u"deleted"},
    {u"error", u"error"},
};

} // namespace

TEntryState ScannedState(const TPlatformRecord& rec)
{
    if (rec.Hold == THold::UnreadableDump)
        return TEntryState::DumpUnreadable;
    if (rec.Hold != THold::None)
        return TEntryState::Held;
    if (rec.WorkDir.isEmpty())
        return TEntryState::Orphan;
    if (!rec.ExistPrjFN)
        return TEntryState::Missing;
    if (IsOutdated(rec))
        return TEntryState::Outdated;
    return TEntryState::UpToDate;
}

TEntryState StateAfter(TEntryState scanned, TBatchOutcome outcome)
{
    switch (outcome) {
    case TBatchOutcome::Written:
        return TEntryState::Written;
    case TBatchOutcome::Patched:
        return TEntryState::Patched;
    case TBatchOutcome::Deleted:
        return TEntryState::Deleted;
    case TBatchOutcome::Failed:
        return TEntryState::Failed;
    case TBatchOutcome::None:
        break;
    }
    return scanned;
}

QString EntryStateText(TEntryState state)
{
    return QString::fromUtf16(kStateWords[int(state)].Text);
}

QString EntryStateKey(TEntryState state)
{
    return QString::fromUtf16(kStateWords[int(state)].Key);
}

QString ScannedReason(const TPlatformRecord& rec)
{
    switch (ScannedState(rec)) {
    case TEntryState::Outdated: {
        QStringList names;
        if (rec.UpdateWorkDir)
            names.append(u"Work Dir"_s);
        if (rec.UpdateFirmSize)
            names.append(u"Firm Size"_s);
        if (rec.UpdateFirmStart)
            names.append(u"Firm Start"_s);
        return names.join(u", "_s);
    }
    case TEntryState::Held:
        if (rec.Hold == THold::CaseTwin)
            return u"its name is a matched file's in other letters"_s;
        if (rec.Hold == THold::LargeProjectFile)
            return u"too large to be read"_s;
        return u"the type of an entry it pairs with cannot be told"_s;
    case TEntryState::DumpUnreadable:
        return u"dump cannot be read"_s;
    default:
        break;
    }
    return QString();
}

TEntryName EntryName(const TPlatformRecord& rec)
{
    if (rec.WorkDir.isEmpty()) {
        const QStringView name = RemoveExtension(QStringView(rec.PrjFN));
        const qsizetype cut = name.lastIndexOf(u'_');
        if (cut < 0)
            return {name, {}};
        return {name.first(cut), name.mid(cut + 1)};
    }
    // <root>/<camera>/sub/<version>/: the last folder, and the one two above it.
    QStringView folder = QStringView(rec.WorkDir).chopped(1);
    const qsizetype versionAt = folder.lastIndexOf(kPathSep) + 1;
    const QStringView version = folder.mid(versionAt);
    folder = folder.first(qMax<qsizetype>(0, versionAt - 1));
    const qsizetype subAt = folder.lastIndexOf(kPathSep);
    folder = folder.first(qMax<qsizetype>(0, subAt));
    return {folder.mid(folder.lastIndexOf(kPathSep) + 1), version};
}
