#include "tfmain.h"

#include "startcheckcommand.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>

// The controls keep the places and sizes of the original design at 96 dpi; the log and the
// path labels take up whatever the window gains.
namespace {

constexpr int kClientWidth = 691;
constexpr int kClientHeight = 432;
constexpr int kFolderBoxHeight = 61;
constexpr int kPanelWidth = 129;
constexpr int kProcessBoxHeight = 112;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kLabelLeft = 120;
constexpr int kLabelRightMargin = 10;

QPushButton* MakeButton(const QString& text, QWidget* parent, int x, int y)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(x, y, kButtonWidth, kButtonHeight);
    return button;
}

} // namespace

void TFMain::CreateControls()
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("FMain"));

    MFile = menuBar()->addMenu(QStringLiteral("File"));
    MFClose = MFile->addAction(QStringLiteral("Close"));
    connect(MFClose, &QAction::triggered, this, [this] { MFCloseClick(); });
    AddStartCheckMenu(*this);

    auto* client = new QWidget(this);
    client->installEventFilter(this);
    setCentralWidget(client);

    GBPlatformFolder = new QGroupBox(QStringLiteral(" Platform Root "), client);
    BPlatformFolder = MakeButton(QStringLiteral("Select Folder"), GBPlatformFolder, 24, 22);
    LPlatformFolder = new QLabel(QStringLiteral("Platform Root FolderName"), GBPlatformFolder);

    GBProjectFolder = new QGroupBox(QStringLiteral(" Plexu Projectfiles "), client);
    BProjectFolder = MakeButton(QStringLiteral("Select Folder"), GBProjectFolder, 24, 22);
    LProjectFolder = new QLabel(QStringLiteral("Plexu Projectfiles FolderName"), GBProjectFolder);

    Panel1 = new QWidget(client);
    BTestFolder = MakeButton(QStringLiteral("Test Folder"), Panel1, 24, 14);
    GroupBox1 = new QGroupBox(QStringLiteral("Process Projectfiles"), Panel1);
    BCreateAll = MakeButton(QStringLiteral("All"), GroupBox1, 20, 25);
    BUpdate = MakeButton(QStringLiteral("Update"), GroupBox1, 20, 72);

    MDebug = new QPlainTextEdit(client);
    MDebug->setObjectName(QStringLiteral("MDebug"));
    MDebug->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MDebug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MDebug->setPlainText(QStringLiteral("MDebug"));

    SB = statusBar();
    SB->setSizeGripEnabled(true);

    for (QLabel* label : {LPlatformFolder, LProjectFolder}) {
        label->setTextFormat(Qt::PlainText);
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    connect(BPlatformFolder, &QPushButton::clicked, this, [this] { BPlatformFolderClick(); });
    connect(BProjectFolder, &QPushButton::clicked, this, [this] { BProjectFolderClick(); });
    connect(BTestFolder, &QPushButton::clicked, this, [this] { BTestFolderClick(); });
    connect(BCreateAll, &QPushButton::clicked, this, [this] { BCreateAllClick(); });
    connect(BUpdate, &QPushButton::clicked, this, [this] { BUpdateClick(); });

    setTabOrder(BPlatformFolder, BProjectFolder);
    setTabOrder(BProjectFolder, MDebug);
    setTabOrder(MDebug, BTestFolder);
    setTabOrder(BTestFolder, BUpdate);
    setTabOrder(BUpdate, BCreateAll);

    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    // The start-up refresh measures the labels before the window is shown.
    client->resize(kClientWidth, kClientHeight - SB->sizeHint().height());
    LayoutControls();
}

void TFMain::LayoutControls()
{
    const QWidget* client = centralWidget();
    const int w = client->width();
    const int h = client->height();
    GBPlatformFolder->setGeometry(0, 0, w, kFolderBoxHeight);
    GBProjectFolder->setGeometry(0, kFolderBoxHeight, w, kFolderBoxHeight);
    const int top = 2 * kFolderBoxHeight;
    Panel1->setGeometry(0, top, kPanelWidth, qMax(0, h - top));
    MDebug->setGeometry(kPanelWidth, top, qMax(0, w - kPanelWidth), qMax(0, h - top));
    GroupBox1->setGeometry(3, qMax(0, Panel1->height() - kProcessBoxHeight - 3), kPanelWidth - 6,
                           kProcessBoxHeight);

    const int labelHeight = LPlatformFolder->fontMetrics().height();
    const int labelTop = 22 + (kButtonHeight - labelHeight) / 2;
    const int labelWidth = qMax(0, w - kLabelLeft - kLabelRightMargin);
    LPlatformFolder->setGeometry(kLabelLeft, labelTop, labelWidth, labelHeight);
    LProjectFolder->setGeometry(kLabelLeft, labelTop, labelWidth, labelHeight);
}

bool TFMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        LayoutControls();
    return QMainWindow::eventFilter(watched, event);
}
