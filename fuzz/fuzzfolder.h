#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A temporary folder that lives as long as the fuzzing process; each input rewrites files in it.
class TFuzzFolder
{
public:
    TFuzzFolder();

    // Root() + "/" + relative.
    QString Path(const QString& relative) const;
    // Creates or replaces the file (and its folders); aborts when that fails, since the
    // target would then test nothing.
    void WriteFile(const QString& relative, const QByteArray& content) const;
    QByteArray ReadFile(const QString& relative) const;

private:
    QTemporaryDir m_dir;
};

// Stops the run with a message; libFuzzer keeps the input that led here.
[[noreturn]] void FuzzFailure(const char* what, const QString& detail = QString());
