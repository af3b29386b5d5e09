#include "startcheck/startcheckcache.h"

#include "base/errors.h"
#include "base/paths.h"
#include "fs/filesystem.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

// Changes whenever the scoring changes, so that old verdicts are not taken for new ones.
constexpr auto kHeader = "plexu-projects start check cache 3\n";
constexpr auto kFileName = u"start-checks.cache";
// Entries beyond this are dropped, those of the last run kept.
constexpr qsizetype kMaxEntries = 100000;

QByteArray Digest(QByteArrayView body)
{
    return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex();
}

QByteArray EntryLine(const TStartCheckKey& key, const TStartCheck& check)
{
    const qint64 fields[] = {key.Size,
                             key.Modified,
                             key.Start,
                             key.Step,
                             qint64(check.Verdict),
                             qint64(check.Doubt),
                             check.BigEndian,
                             check.Strings,
                             check.Matched,
                             check.NeighbourBest,
                             check.Searched,
                             check.Search.Best.Start,
                             check.Search.Best.Matched,
                             check.Search.RunnerUp.Start,
                             check.Search.RunnerUp.Matched,
                             check.Search.NeighbourBest,
                             check.Confident};
    QByteArray line;
    for (const qint64 f : fields)
        line += QByteArray::number(f) + '\t';
    return line + QUrl::toPercentEncoding(key.Path) + '\n';
}

bool ParseEntry(const QByteArray& line, TStartCheckKey& key, TStartCheck& check)
{
    const QList<QByteArray> parts = line.split('\t');
    constexpr int kNumbers = 17;
    if (parts.size() != kNumbers + 1)
        return false;
    qint64 f[kNumbers];
    for (int i = 0; i < kNumbers; ++i) {
        bool ok = false;
        f[i] = parts[i].toLongLong(&ok);
        if (!ok)
            return false;
    }
    // A dump that changed while it was read is never stored: such a line is not the cache's.
    if (f[4] < 0 || f[4] > qint64(TStartVerdict::CannotTell) || f[5] < 0 ||
        f[5] > qint64(TStartDoubt::NoStandOut))
        return false;
    // A file whose digest holds can still come from a damaged or foreign writer: counts
    // that no dump of its size could give are not printed as a verdict.
    const qint64 size = f[0];
    const qint64 strings = f[7];
    const auto count = [strings](qint64 n) { return n >= 0 && n <= strings; };
    const auto flag = [](qint64 n) { return n == 0 || n == 1; };
    const auto start = [](qint64 n) { return n >= -1; };
    if (size < 0 || f[3] < 0 || !start(f[2]) || !flag(f[6]) || strings < 0 || strings > size ||
        !count(f[8]) || !count(f[9]) || !flag(f[10]) || !start(f[11]) || !count(f[12]) ||
        !start(f[13]) || !count(f[14]) || !count(f[15]) || !flag(f[16]))
        return false;
    key = {QUrl::fromPercentEncoding(parts[kNumbers]), f[0], f[1], f[2], f[3]};
    check.Verdict = TStartVerdict(f[4]);
    check.Doubt = TStartDoubt(f[5]);
    check.BigEndian = f[6] != 0;
    check.Search.BigEndian = check.BigEndian;
    check.Strings = int(f[7]);
    check.Matched = int(f[8]);
    check.NeighbourBest = int(f[9]);
    check.Searched = f[10] != 0;
    check.Search.Best = {f[11], int(f[12])};
    check.Search.RunnerUp = {f[13], int(f[14])};
    check.Search.NeighbourBest = int(f[15]);
    check.Confident = f[16] != 0;
    return !key.Path.isEmpty();
}

} // namespace

size_t qHash(const TStartCheckKey& key, size_t seed)
{
    return qHashMulti(seed, key.Path, key.Size, key.Modified, key.Start, key.Step);
}

TStartCheckKey StartCheckKeyFor(const QString& path, qint64 start, qint64 step)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {path, -1, -1, start, step};
    return {path, info.size(), info.lastModified().toMSecsSinceEpoch(), start, step};
}

TStartCheckCache::TStartCheckCache(TFileSystem& fileSystem, QString folder)
    : m_fileSystem(fileSystem), m_folder(std::move(folder))
{
    Load();
}

QString TStartCheckCache::FilePath() const
{
    return m_folder.isEmpty()
               ? QString()
               : WithTrailingSep(NativePath(m_folder)) + QString::fromUtf16(kFileName);
}

void TStartCheckCache::Load()
{
    if (m_folder.isEmpty())
        return;
    try {
        // Neither read nor ever written: without a word the user would wait for every check
        // on every run.
        if (m_fileSystem.PathKind(FilePath()) == TPathKind::Folder) {
            m_problem =
                u"The start-check cache \"%1\" is a folder, so no check is kept."_s.arg(FilePath());
            return;
        }
    } catch (const TPlatformError&) {
    }
    QByteArray content;
    try {
        content = m_fileSystem.ReadAll(FilePath());
    } catch (const TPlatformError&) {
        return;
    }
    // Header, digest of the rest, entries: anything else and the whole file is ignored.
    const QByteArray header(kHeader);
    if (!content.startsWith(header))
        return;
    const qsizetype digestEnd = content.indexOf('\n', header.size());
    if (digestEnd < 0)
        return;
    const QByteArray body = content.mid(digestEnd + 1);
    if (content.mid(header.size(), digestEnd - header.size()) != Digest(body))
        return;
    QHash<TStartCheckKey, TStartCheck> entries;
    for (const QByteArray& line : body.split('\n')) {
        if (line.isEmpty())
            continue;
        TStartCheckKey key;
        TStartCheck check;
        if (!ParseEntry(line, key, check))
            return;
        entries.insert(key, check);
    }
    m_entries = std::move(entries);
}

bool TStartCheckCache::Find(const TStartCheckKey& key, TStartCheck& check) const
{
    if (key.Size < 0)
        return false;
    const auto it = m_entries.constFind(key);
    if (it == m_entries.cend())
        return false;
    check = *it;
    return true;
}

void TStartCheckCache::Store(const TStartCheckKey& key, const TStartCheck& check)
{
    // Neither a stopped check nor one of a dump that changed under the read tells what the
    // dump of the key gives.
    if (key.Size < 0 || check.Search.Stopped || check.Doubt == TStartDoubt::ChangedWhileRead)
        return;
    m_entries.insert(key, check);
    m_stored.insert(Identity(key), key);
}

void TStartCheckCache::Save()
{
    if (m_folder.isEmpty() || m_stored.isEmpty() || !m_problem.isEmpty())
        return;
    // This run's entries first, then older ones of other dumps or starts; an older state of
    // a dump that was checked again is of no more use.
    QByteArray body;
    qsizetype count = 0;
    for (const TStartCheckKey& key : std::as_const(m_stored)) {
        body += EntryLine(key, m_entries.value(key));
        ++count;
    }
    for (auto it = m_entries.cbegin(); it != m_entries.cend() && count < kMaxEntries; ++it) {
        if (m_stored.contains(Identity(it.key())))
            continue;
        body += EntryLine(it.key(), it.value());
        ++count;
    }
    try {
        m_fileSystem.MakeFolders(m_folder);
        m_fileSystem.SaveFile(FilePath(), QByteArray(kHeader) + Digest(body) + '\n' + body);
        m_stored.clear();
    } catch (const TPlatformError& e) {
        // Without a word the user would wait for every check on every run, not knowing why.
        m_problem =
            u"The start-check cache \"%1\" cannot be written, so no check is kept. %2"_s.arg(
                FilePath(), e.Message());
    }
}

QString TStartCheckCache::Identity(const TStartCheckKey& key)
{
    return key.Path + u'\t' + QString::number(key.Start) + u'\t' + QString::number(key.Step);
}

QString DefaultStartCheckCacheFolder()
{
    return NativePath(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                      u"/plexu-projects"_s);
}
