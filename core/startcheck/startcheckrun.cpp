#include "startcheck/startcheckrun.h"

#include "base/errors.h"
#include "base/paths.h"
#include "base/textrules.h"
#include "fs/filesystem.h"
#include "startcheck/firmwareimage.h"
#include "startcheck/startcheckcache.h"
#include "starttable/fwstarttable.h"
#include "work/iopool.h"
#include "work/stoprequest.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

// A dump's folder is <root>/<camera>/sub/<version>/.
void CameraAndVersion(const QString& workDir, QString& camera, QString& version)
{
    const QStringList parts = QStringView(workDir).chopped(1).toString().split(kPathSep);
    version = parts.value(parts.size() - 1);
    camera = parts.value(parts.size() - 3);
}

struct TWork
{
    QString Path;
    TStartCheckKey Key;
    bool Cached = false;
};

void CheckOne(TStartCheckItem& item, TWork& work, TFileSystem& fs, qint64 step,
              const TStopRequest* stop)
{
    try {
        // A dump cut short or rewritten during the read gives bytes of no one file: a verdict
        // on them, and a cache entry under either state's key, would be wrong. Taken again
        // here, since the dump may have changed since the cache was asked, which is harmless.
        work.Key = StartCheckKeyFor(work.Path, item.Start, step);
        QByteArray bytes = fs.ReadAll(work.Path);
        // A size that cannot be told either time is no change; the check is then not kept.
        if (StartCheckKeyFor(work.Path, item.Start, step) != work.Key ||
            (work.Key.Size >= 0 && bytes.size() != work.Key.Size)) {
            item.Check.Doubt = TStartDoubt::ChangedWhileRead;
            return;
        }
        // The bytes go once the image is made, not after the search.
        TFirmwareImage image(std::exchange(bytes, QByteArray()), stop);
        if (image.Stopped())
            item.Check.Search.Stopped = true;
        else
            item.Check = CheckStart(image, item.Start, step, stop);
    } catch (const TPlatformError& e) {
        item.Error = e.Message();
    } catch (const std::bad_alloc&) {
        item.Error = QStringLiteral("Out of memory while checking \"%1\".").arg(work.Path);
    }
}

} // namespace

bool VersionLess(const QString& a, const QString& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            const QStringView na = QStringView(a).mid(i, ei - i);
            const QStringView nb = QStringView(b).mid(j, ej - j);
            // Compared as numbers of any length: leading zeros off, then length, digits.
            qsizetype za = 0;
            while (za + 1 < na.size() && na[za] == u'0')
                ++za;
            qsizetype zb = 0;
            while (zb + 1 < nb.size() && nb[zb] == u'0')
                ++zb;
            const QStringView sa = na.mid(za);
            const QStringView sb = nb.mid(zb);
            if (sa.size() != sb.size())
                return sa.size() < sb.size();
            if (const int c = sa.compare(sb); c != 0)
                return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toLower();
        const QChar cb = b[j].toLower();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b;
}

std::vector<TStartCheckItem> SelectStartChecks(const TPlatformList& list, const QStringList& table,
                                               bool allVersions, const TEntrySelection& selection)
{
    const TFwStartMatcher matcher(table);
    std::vector<TStartCheckItem> items;
    std::vector<QString> versions;
    QHash<QString, size_t> newest; // camera -> its item
    for (size_t index = 0; index < list.size(); ++index) {
        const TPlatformRecord& rec = list[index];
        if (rec.WorkDir.isEmpty() || rec.PrjFN.isEmpty() || !selection.Contains(int(index)))
            continue;
        TStartCheckItem item;
        item.Index = int(index);
        QString version;
        CameraAndVersion(rec.WorkDir, item.Camera, version);
        item.Name = RemoveExtension(rec.PrjFN);
        item.PrjFN = rec.PrjFN;
        if (!table.isEmpty() && !TryReadFwStart(table, matcher.FindIndex(rec.PrjFN), item.Start))
            item.Start = -1;
        if (!allVersions) {
            const auto it = newest.constFind(item.Camera);
            if (it != newest.cend()) {
                if (VersionLess(versions[*it], version)) {
                    items[*it] = std::move(item);
                    versions[*it] = version;
                }
                continue;
            }
            newest.insert(item.Camera, items.size());
        }
        items.push_back(std::move(item));
        versions.push_back(version);
    }
    return items;
}

void RunStartChecks(std::vector<TStartCheckItem>& items, const TPlatformList& list,
                    TFileSystem& fileSystem, const TStartCheckParams& params,
                    const TStartCheckProgress& progress, const TStopRequest* stop)
{
    QHash<QString, QString> dumpOf; // project file name -> dump path
    for (const TPlatformRecord& rec : list) {
        if (!rec.WorkDir.isEmpty())
            dumpOf.insert(rec.PrjFN, rec.WorkDir + QString::fromUtf16(kDumpFileName));
    }
    TStartCheckCache cache(fileSystem, params.CacheFolder);
    if (!cache.Problem().isEmpty() && params.Warn)
        params.Warn(cache.Problem());
    std::vector<TWork> work(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        work[i].Path = dumpOf.value(items[i].PrjFN);
        work[i].Key = StartCheckKeyFor(work[i].Path, items[i].Start, params.Step);
        work[i].Cached = cache.Find(work[i].Key, items[i].Check);
    }

    std::vector<char> done(items.size(), 0);
    const int jobs = std::clamp(params.Jobs, 1, int(std::max<size_t>(items.size(), 1)));
    {
        // Each dump is checked on one of the pool's threads, the next ones while this thread
        // waits for the first and reports the checks in order. Both end within this block:
        // checks under way write to the items.
        TIoPool pool(TIoPool::TComputation{jobs});
        TOrderedFetch<bool> checks(pool, int(items.size()), [&](int i) {
            // Those posted ahead are still waited for after a stop: they end at once.
            if (stop && stop->IsRequested())
                return false;
            if (!work[size_t(i)].Cached)
                CheckOne(items[size_t(i)], work[size_t(i)], fileSystem, params.Step, stop);
            return true;
        });
        for (size_t i = 0; i < items.size() && !(stop && stop->IsRequested()); ++i) {
            done[i] = checks.Take(int(i));
            if (!done[i])
                break;
            if (progress)
                progress(int(i + 1), int(items.size()), items[i].Camera);
        }
    }

    size_t kept = 0;
    while (kept < items.size() && done[kept] && !items[kept].Check.Search.Stopped)
        ++kept;
    for (size_t i = 0; i < kept; ++i) {
        if (!work[i].Cached && items[i].Error.isEmpty())
            cache.Store(work[i].Key, items[i].Check);
    }
    items.resize(kept);
    const bool told = !cache.Problem().isEmpty();
    cache.Save();
    if (!told && !cache.Problem().isEmpty() && params.Warn)
        params.Warn(cache.Problem());
}
