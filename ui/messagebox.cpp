/*
 * Shows modal boxes, or while recording adds their text to a list and returns at once, without
 * waiting for a click. The mode, the prepared answer and the list are static, so they carry over
 * from one test to the next until changed.
 */
#include "messagebox.h"

#include <QMessageBox>

namespace {

bool& RecordOnly()
{
    static bool recordOnly = false;
    return recordOnly;
}

bool& Answer()
{
    static bool answer = true;
    return answer;
}

} // namespace

void TMessageBox::Show(QWidget* parent, const QString& caption, const QString& text)
{
    if (RecordOnly()) {
        Recorded().append(caption + QStringLiteral(": ") + text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool TMessageBox::Ask(QWidget* parent, const QString& caption, const QString& text)
{
    if (RecordOnly()) {
        Recorded().append(caption + QStringLiteral(": ") + text);
        return Answer();
    }
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    // Enter alone answers No, so a Yes has to be chosen.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void TMessageBox::SetAnswer(bool yes)
{
    Answer() = yes;
}

void TMessageBox::SetRecordOnly(bool recordOnly)
{
    RecordOnly() = recordOnly;
}

QStringList& TMessageBox::Recorded()
{
    static QStringList recorded;
    return recorded;
}
