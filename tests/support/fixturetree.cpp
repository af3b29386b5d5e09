/*
 * Builds small file trees in a temporary folder and reads them back. Relative names go through
 * Path, so writing, reading and checking agree on the place. Trouble while building throws,
 * whereas reading a file that cannot be opened gives empty content.
 */
#include "fixturetree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

// A fixture that cannot be built tests nothing: a test reports the exception as its failure,
// a fuzz target as a finding.
[[noreturn]] void Broken(const char* what, const QString& path)
{
    throw std::runtime_error(std::string(what) + ": " + path.toStdString());
}

} // namespace

TFixtureTree::TFixtureTree()
{
    if (!m_dir.isValid())
        Broken("cannot create a temporary folder", m_dir.errorString());
}

QString TFixtureTree::Path(const QString& relative) const
{
    return NativePath(m_dir.path() + u'/' + relative);
}

void TFixtureTree::WriteFile(const QString& relative, const QByteArray& content) const
{
    const QString path = Path(relative);
    // The result needs no check: without the folder, the open below fails and reports the path.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        Broken("cannot write the fixture file", path);
}

void TFixtureTree::MakeFolder(const QString& relative) const
{
    if (!QDir().mkpath(Path(relative)))
        Broken("cannot make the fixture folder", Path(relative));
}

QByteArray TFixtureTree::ReadFile(const QString& relative) const
{
    QFile file(Path(relative));
    // A missing file and an empty one look alike to the caller; Exists tells them apart.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool TFixtureTree::Exists(const QString& relative) const
{
    return QFileInfo::exists(Path(relative));
}

QByteArray TFixtureTree::Dump(qint64 size, const QByteArray& marker)
{
    QByteArray bytes(size, '\0');
    // The marker must fit, 4 + 8 = 12 bytes here and 8 + 8 = 16 below, or the dump stays all
    // zeros.
    if (marker == "dry" && size >= 12)
        bytes.replace(4, 8, "gaonisoy");
    else if (marker == "vx" && size >= 16)
        bytes.replace(8, 8, "Copyrigh");
    return bytes;
}
