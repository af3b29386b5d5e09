#pragma once

#include "work/frontend.h"

#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;

// The status bar's part while long work runs: how far it got, the camera in hand and a Stop
// button. Hidden while the window is idle.
class TWorkProgress
{
public:
    explicit TWorkProgress(QStatusBar& statusBar);

    // Shown, busy until the first item tells the total.
    void Begin();
    void Show(TWork work, int done, int total, QStringView camera);
    void End();

    QProgressBar* Bar = nullptr;
    QLabel* Text = nullptr;
    QPushButton* Stop = nullptr;

private:
    QString m_camera;
};
