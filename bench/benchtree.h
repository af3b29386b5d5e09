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
    TBenchTree(const QString& base, int dumps);

    QString PlatformPath() const { return m_platform; } // with trailing separator
    QString ProjectPath() const { return m_projects; }  // with trailing separator
    int Dumps() const { return m_dumps; }

    // Empties the project folder and fills it for the state.
    void SetState(TProjectState state);

    // What the floors need: every camera, sub and dump, and the project files of a state.
    QStringList CameraFolders() const;
    QStringList DumpPaths() const;
    QStringList ProjectNames() const; // the project file name of every dump, in dump order
    struct TProjectFile
    {
        QString Name;
        QByteArray Content;
        bool Outdated = false; // differs from what the writer would make
        bool Orphan = false;
    };
    const std::vector<TProjectFile>& Files(TProjectState state) const;

private:
    void Generate();
    QByteArray FreshBytes(int index) const;

    QString m_platform;
    QString m_projects;
    int m_dumps;
    QStringList m_cameras;
    QStringList m_versions;
    std::vector<TProjectFile> m_upToDate;
    std::vector<TProjectFile> m_outdated;
    std::vector<TProjectFile> m_none;
};
