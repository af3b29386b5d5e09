#pragma once

#include "startcheck/startcheck.h"

#include <QHash>
#include <QString>

class TFileSystem;

// What a dump's check depends on: the file as it was when read, the start and the step.
struct TStartCheckKey
{
    QString Path;
    qint64 Size = -1;
    qint64 Modified = -1; // milliseconds since the epoch
    qint64 Start = -1;
    qint64 Step = 0;

    bool operator==(const TStartCheckKey&) const = default;
};

size_t qHash(const TStartCheckKey& key, size_t seed = 0);

// The key of the dump at path now; Size -1 when it cannot be told.
TStartCheckKey StartCheckKeyFor(const QString& path, qint64 start, qint64 step);

// Earlier checks, so that a second check of an unchanged tree reads no dump. A file that is
// damaged, cut short or from another program is ignored as a whole and rebuilt.
class TStartCheckCache
{
public:
    // folder: where the cache file lies; empty for a cache that is neither read nor written.
    TStartCheckCache(TFileSystem& fileSystem, QString folder);

    bool Find(const TStartCheckKey& key, TStartCheck& check) const;
    void Store(const TStartCheckKey& key, const TStartCheck& check);
    // Writes the file when anything was stored; when it cannot, Problem() tells why.
    void Save();

    QString FilePath() const;
    // What keeps the cache from working at all, found on loading or saving, to be told once;
    // empty when nothing does. With a problem found on loading, Save writes nothing.
    QString Problem() const { return m_problem; }

private:
    void Load();
    // A dump's path with the start and step: one entry each is worth keeping.
    static QString Identity(const TStartCheckKey& key);

    TFileSystem& m_fileSystem;
    QString m_folder;
    QHash<TStartCheckKey, TStartCheck> m_entries;
    QHash<QString, TStartCheckKey> m_stored; // this run's, by identity
    QString m_problem;
};

// The user's cache folder for the tool (XDG).
QString DefaultStartCheckCacheFolder();
