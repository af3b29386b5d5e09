#include "messagebox.h"

#include <QMessageBox>

namespace {

bool& RecordOnly()
{
    static bool recordOnly = false;
    return recordOnly;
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

void TMessageBox::SetRecordOnly(bool recordOnly)
{
    RecordOnly() = recordOnly;
}

QStringList& TMessageBox::Recorded()
{
    static QStringList recorded;
    return recorded;
}
