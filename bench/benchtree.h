#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The states of the project folder that the benchmark measures.
enum class TProjectState
{
    Empty,    // no project files
    UpToDate, // every dump has its project file as the writer makes it
    Outdated, // 10% changed (size, start and folder mixed), 5% orphans on top
};

const char* StateName(TProjectState state);

// A generated platform tree of sparse dumps and a project folder that can be put into any
// of the states above, all below one temporary folder.
class TBenchTree
{
public:
    // The jobs see the tree below base. With a disk base, its files are made below that
    // instead, as when a share is mounted at base over a folder of the disk: the project
    // files name the folders as the jobs see them, but are written and deleted on the disk
    // directly, so that only the timed jobs go through the share.
    TBenchTree(const QString& base, int dumps, const QString& diskBase = QString());
    ~TBenchTree();
    TBenchTree(const TBenchTree&) = delete;
    TBenchTree& operator=(const TBenchTree&) = delete;

    QString PlatformPath() const { return m_platform; } // with trailing separator
    QString ProjectPath() const { return m_projects; }  // with trailing separator
    int Dumps() const { return m_dumps; }

    // Empties the project folder and fills it for the state. Every file is written anew, so
    // each timed run, the tool's and the floor's, starts from files of the same age; only
    // when the folder holds the state as written and has just been read is it left alone.
    void SetState(TProjectState state);
    // Tells that the project folder may have changed since the last SetState.
    void Touch() { m_stateValid = false; }

    // What the floors need: every camera, sub and dump, and the project files of a state.
    QStringList CameraFolders() const;
    QStringList DumpPaths() const { return DumpPathsBelow(m_platform); }
    QStringList ProjectNames() const; // the project file name of every dump, in dump order
    static bool HasMarker(int dump) { return dump % 20 != 19; }
    struct TProjectFile
    {
        QString Name;
        QByteArray Content;
        int Dump = -1;         // the dump it belongs to; -1 for an orphan
        bool Outdated = false; // differs from what the writer would make
        bool Orphan = false;
    };
    const std::vector<TProjectFile>& Files(TProjectState state) const;

private:
    void Generate();
    QStringList DumpPathsBelow(const QString& platform) const;

    QString m_platform;
    QString m_projects;
    QString m_diskPlatform;
    QString m_diskProjects;
    int m_dumps;
    TProjectState m_state = TProjectState::Empty;
    bool m_stateValid = false;
    QStringList m_cameras;
    QStringList m_versions;
    std::vector<TProjectFile> m_upToDate;
    std::vector<TProjectFile> m_outdated;
    std::vector<TProjectFile> m_none;
};
