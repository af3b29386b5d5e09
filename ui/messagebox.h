#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// A modal box with a caption, a text and a single OK button. Tests switch the dialog off and
// read what would have been shown.
class TMessageBox
{
public:
    static void Show(QWidget* parent, const QString& caption, const QString& text);

    // A modal question with Yes and No; true for Yes. While recording, gives the answer set
    // by SetAnswer (Yes unless told).
    static bool Ask(QWidget* parent, const QString& caption, const QString& text);

    static void SetRecordOnly(bool recordOnly);
    static void SetAnswer(bool yes);
    static QStringList& Recorded(); // "caption: text" of every box shown while recording
};
