#include "fixturetree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TFixtureTree::TFixtureTree()
{
    EXPECT_TRUE(m_dir.isValid());
}

QString TFixtureTree::Path(const QString& relative) const
{
    return m_dir.path() + u'/' + relative;
}

void TFixtureTree::WriteFile(const QString& relative, const QByteArray& content) const
{
    const QString path = Path(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

void TFixtureTree::MakeFolder(const QString& relative) const
{
    ASSERT_TRUE(QDir().mkpath(Path(relative)));
}

QByteArray TFixtureTree::ReadFile(const QString& relative) const
{
    QFile file(Path(relative));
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
    if (marker == "dry" && size >= 12)
        bytes.replace(4, 8, "gaonisoy");
    else if (marker == "vx" && size >= 16)
        bytes.replace(8, 8, "Copyrigh");
    return bytes;
}
