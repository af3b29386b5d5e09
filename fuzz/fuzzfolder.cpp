/*
 * Gives a fuzz target a temporary folder to write fixture files into and read them back from, and
 * a way to abort with a message, which its own setup errors use too.
 */
#include "fuzzfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

TFuzzFolder::TFuzzFolder()
{
    if (!m_dir.isValid())
        FuzzFailure("cannot create a temporary folder");
}

QString TFuzzFolder::Path(const QString& relative) const
{
    return m_dir.path() + u'/' + relative;
}

void TFuzzFolder::WriteFile(const QString& relative, const QByteArray& content) const
{
    const QString path = Path(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        FuzzFailure("cannot write the fixture file", path);
}

QByteArray TFuzzFolder::ReadFile(const QString& relative) const
{
    QFile file(Path(relative));
    // A file that cannot be opened reads the same as an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

void FuzzFailure(const char* what, const QString& detail)
{
    std::fprintf(stderr, "FUZZ FAILURE: %s %s\n", what, detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}
