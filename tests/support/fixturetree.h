#pragma once

#include "base/paths.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh temporary folder per test (or per fuzzing process), with helpers that build small
// trees in it. A fixture that cannot be built raises std::runtime_error.
class TFixtureTree
{
public:
    TFixtureTree();

    // The folder's path, without a trailing separator, as the system shows it.
    QString Root() const { return NativePath(m_dir.path()); }
    // Root(), the separator and relative, whose "/" become the system's separator, so that a
    // path a test expects reads as the programs show it.
    QString Path(const QString& relative) const;

    // Creates the file (and its folders) with the given content.
    void WriteFile(const QString& relative, const QByteArray& content) const;
    void MakeFolder(const QString& relative) const;
    QByteArray ReadFile(const QString& relative) const;
    bool Exists(const QString& relative) const;

    // A dump of the given size; marker "dry" puts "gaonisoy" at offset 4, "vx" puts
    // "Copyrigh" at offset 8, anything else leaves zeros.
    static QByteArray Dump(qint64 size, const QByteArray& marker = QByteArray());

private:
    QTemporaryDir m_dir;
};
