#pragma once

#include <QString>

// Stops the run with a message; libFuzzer keeps the input that led here.
[[noreturn]] void FuzzFailure(const char* what, const QString& detail = QString());

// Version folder names for the project-file targets, picked by the input's size so that the
// input's bytes keep their meaning: plain ones, and ones holding control characters, a
// comma or a quote, which the WORKDIR line must carry or refuse.
inline constexpr const char16_t* kFuzzVersionFolders[] = {
    u"fw1", u"f\nw1", u"f\rw1", u"f\tw1", u"f\x01w1", u"f\x1fw1", u"f,w1", u"f\"w1",
};
