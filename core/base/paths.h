#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <initializer_list>

// The separator of stored paths and of the names the platform scan builds. Stored folders
// end with it and file names are joined to them directly.
#ifdef Q_OS_WIN
inline constexpr QChar kPathSep = u'\\';
#else
inline constexpr QChar kPathSep = u'/';
#endif

// The file name of every firmware dump, in the folder of its version; a project file's
// segment loads it from there.
inline constexpr auto kDumpFileName = u"PRIMARY.BIN";

// Appends the separator unless the path already ends with one.
QString WithTrailingSep(const QString& path);

// A path as the system shows it to its user: "/" becomes the separator ("C:/fw" reads
// "C:\fw" on Windows). Qt gives paths with "/" everywhere, and every path that is shown or
// stored passes through here first, so that joins with kPathSep never make mixed ones.
QString NativePath(const QString& path);

// The first folder of a path below a root (the camera of a dump's folder): everything before
// the first separator, or the whole path when it has none.
QStringView FirstFolder(QStringView relative);

// A path joined from its parts on the stack, for a call that only reads it while it runs: the
// scans open a file or two per dump, and a string of its own for each would cost a block.
class TJoinedPath
{
public:
    TJoinedPath(std::initializer_list<QStringView> parts)
    {
        for (const QStringView part : parts)
            m_units.append(part.data(), part.size());
    }
    TJoinedPath(const TJoinedPath&) = delete;
    TJoinedPath& operator=(const TJoinedPath&) = delete;

    QStringView View() const { return QStringView(m_units.constData(), m_units.size()); }

private:
    QVarLengthArray<QChar, 256> m_units;
};
