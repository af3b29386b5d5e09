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

// Version folder names for the project-file targets, picked by the input's size so that the
// input's bytes keep their meaning: plain ones, and ones holding control characters, a
// comma or a quote, which the WORKDIR line must carry or refuse.
inline constexpr const char16_t* kFuzzVersionFolders[] = {
    u"fw1", u"f\nw1", u"f\rw1", u"f\tw1", u"f\x01w1", u"f\x1fw1", u"f,w1", u"f\"w1",
};
