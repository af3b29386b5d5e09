/*
 * Shows running work in the status bar as text, bar and Stop button: hidden from construction,
 * shown by Begin, updated by each Show on the window's thread, hidden again by End.
 */
#include "workprogress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

using namespace Qt::StringLiterals;

TWorkProgress::TWorkProgress(QStatusBar& statusBar)
{
    // The status bar is parent to all three widgets and deletes them, so no destructor is needed
    // here.
    Text = new QLabel(&statusBar);
    Text->setObjectName(u"LWork"_s);
    Text->setTextFormat(Qt::PlainText);
    Bar = new QProgressBar(&statusBar);
    Bar->setObjectName(u"PBWork"_s);
    Bar->setTextVisible(false);
    Bar->setMaximumWidth(Bar->fontMetrics().horizontalAdvance(u'0') * 30);
    Stop = new QPushButton(u"Stop"_s, &statusBar);
    Stop->setObjectName(u"BStop"_s);
    Stop->setToolTip(u"Ends the work after the item in hand (Esc)"_s);
    statusBar.addPermanentWidget(Text);
    statusBar.addPermanentWidget(Bar);
    statusBar.addPermanentWidget(Stop);
    End();
}

void TWorkProgress::Begin()
{
    m_camera.clear();
    Text->clear();
    // An equal minimum and maximum of 0 makes Qt draw a busy bar.
    Bar->setRange(0, 0);
    Stop->setEnabled(true);
    Text->show();
    Bar->show();
    Stop->show();
}

void TWorkProgress::Show(TWork work, int done, int total, QStringView camera)
{
    if (camera != m_camera)
        m_camera = camera.toString();
    // A total of 0: still counting, so the bar only shows that something happens.
    Bar->setRange(0, total);
    Bar->setValue(done);
    // With done 3 and total 12 the text ends "3 of 12"; with total 0 and done 7, "7 folders
    // found".
    QString text =
        total > 0 ? u"%1: %2 of %3"_s.arg(QString::fromUtf16(WorkName(work))).arg(done).arg(total)
                  : u"%1: %2 folders found"_s.arg(QString::fromUtf16(WorkName(work))).arg(done);
    // Joined on after the arg calls, so a percent sign in a camera name is not taken for a
    // placeholder.
    if (!m_camera.isEmpty())
        text += u" ("_s + m_camera + u')';
    Text->setText(text);
}

void TWorkProgress::End()
{
    Text->hide();
    Bar->hide();
    Stop->hide();
}
