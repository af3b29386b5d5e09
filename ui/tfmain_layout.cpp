#include "tfmain.h"

#include "cataloguepane.h"
#include "logview.h"
#include "startcheckcommand.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>

#include <algorithm>
#include <initializer_list>
#include <utility>

// The numbers below are the window's design sizes at 96 dpi, and the controls never get
// smaller than they say: in a larger font every distance grows with the font's height, and buttons
// grow further to fit their texts. The log and the path labels take up whatever the window gains.
namespace {

// The line height of the design's font: its labels are 13 pixels high.
constexpr int kDesignFontHeight = 13;
constexpr int kClientWidth = 691;
constexpr int kClientHeight = 432;
constexpr int kFolderBoxHeight = 61;
constexpr int kPanelWidth = 129;
constexpr int kProcessBoxHeight = 112;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kLabelLeft = 120;
constexpr int kLabelRightMargin = 10;

// Design distances measured in the window's font.
class TDesignScale
{
public:
    explicit TDesignScale(const QWidget* window)
        : m_factor(qMax(1.0, double(window->fontMetrics().height()) / kDesignFontHeight))
    {}
    int operator()(int designPixels) const { return qRound(designPixels * m_factor); }

private:
    double m_factor;
};

// One size for all buttons, as in the design, large enough for the widest text.
QSize ButtonSize(const TDesignScale& s, std::initializer_list<const QPushButton*> buttons)
{
    QSize size(s(kButtonWidth), s(kButtonHeight));
    for (const QPushButton* button : buttons)
        size = size.expandedTo(button->sizeHint());
    return size;
}

// Below the group box's title however large its font.
int ContentTop(const QGroupBox* box, const TDesignScale& s, int designTop)
{
    return qMax(s(designTop), box->contentsRect().top() + s(2));
}

} // namespace

void TFMain::CreateControls()
{
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("FMain"));

    MFile = menuBar()->addMenu(QStringLiteral("File"));
    MFClose = MFile->addAction(QStringLiteral("Close"));
    connect(MFClose, &QAction::triggered, this, [this] { MFCloseClick(); });
    const TStartCheckMenu check = AddStartCheckMenu(*menuBar(), m_core);
    connect(check.CheckStarts, &QAction::triggered, this, [this] { MCheckStartsClick(false); });
    connect(check.CheckAllStarts, &QAction::triggered, this, [this] { MCheckStartsClick(true); });
    connect(check.ApplyStarts, &QAction::triggered, this, [this] { MCApplyStartsClick(); });

    auto* client = new QWidget(this);
    client->installEventFilter(this);
    setCentralWidget(client);

    GBPlatformFolder = new QGroupBox(QStringLiteral(" Platform Root "), client);
    BPlatformFolder = new QPushButton(QStringLiteral("Select Folder"), GBPlatformFolder);
    LPlatformFolder = new QLabel(QStringLiteral("Platform Root FolderName"), GBPlatformFolder);

    GBProjectFolder = new QGroupBox(QStringLiteral(" Plexu Projectfiles "), client);
    BProjectFolder = new QPushButton(QStringLiteral("Select Folder"), GBProjectFolder);
    LProjectFolder = new QLabel(QStringLiteral("Plexu Projectfiles FolderName"), GBProjectFolder);

    Panel1 = new QWidget(client);
    BTestFolder = new QPushButton(QStringLiteral("Test Folder"), Panel1);
    GroupBox1 = new QGroupBox(QStringLiteral("Process Projectfiles"), Panel1);
    BCreateAll = new QPushButton(QStringLiteral("All"), GroupBox1);
    BUpdate = new QPushButton(QStringLiteral("Update"), GroupBox1);

    Tabs = new QTabWidget(client);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    MDebug = new TLogView(Tabs);
    MDebug->setObjectName(QStringLiteral("MDebug"));
    MDebug->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MDebug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A report can run to 200,000 lines; an undo record of each would cost more than it.
    MDebug->setUndoRedoEnabled(false);
    MDebug->setPlainText(QStringLiteral("MDebug"));
    CataloguePane = new TCataloguePane(m_core, Tabs);
    Tabs->addTab(MDebug, QStringLiteral("Log"));
    Tabs->addTab(CataloguePane, QStringLiteral("Catalogue"));
    CataloguePane->UpdateSelected = [this](const TEntrySelection& s) { BUpdateSelectedClick(s); };
    CataloguePane->CheckSelected = [this](const TEntrySelection& s) { BCheckSelectedClick(s); };

    SB = statusBar();
    SB->setSizeGripEnabled(true);

    // Named as in the design, so that a test's message says which control it means.
    for (auto [widget, name] :
         {std::pair<QWidget*, const char*>{GBPlatformFolder, "GBPlatformFolder"},
          {BPlatformFolder, "BPlatformFolder"},
          {LPlatformFolder, "LPlatformFolder"},
          {GBProjectFolder, "GBProjectFolder"},
          {BProjectFolder, "BProjectFolder"},
          {LProjectFolder, "LProjectFolder"},
          {Panel1, "Panel1"},
          {BTestFolder, "BTestFolder"},
          {GroupBox1, "GroupBox1"},
          {BCreateAll, "BCreateAll"},
          {BUpdate, "BUpdate"}})
        widget->setObjectName(QString::fromLatin1(name));

    const QList<QWidget*> containers{GBPlatformFolder, GBProjectFolder, Panel1, GroupBox1};
    for (QWidget* container : containers)
        container->installEventFilter(this);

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
    // The tabs' own controls follow the tab bar; those of the tab not shown are passed over.
    setTabOrder(BProjectFolder, Tabs);
    setTabOrder(Tabs, MDebug);
    setTabOrder(MDebug, CataloguePane->Filter);
    setTabOrder(CataloguePane->Filter, CataloguePane->States);
    setTabOrder(CataloguePane->States, CataloguePane->Table);
    setTabOrder(CataloguePane->Table, CataloguePane->BUpdateSelected);
    setTabOrder(CataloguePane->BUpdateSelected, CataloguePane->BCheckSelected);
    setTabOrder(CataloguePane->BCheckSelected, BTestFolder);
    setTabOrder(BTestFolder, BUpdate);
    setTabOrder(BUpdate, BCreateAll);

    const TDesignScale s(this);
    LayoutControls();
    const QSize clientSize =
        QSize(s(kClientWidth), s(kClientHeight)).expandedTo(client->minimumSize());
    resize(clientSize.width(), clientSize.height() + menuBar()->sizeHint().height());
    // The start-up refresh measures the labels before the window is shown.
    client->resize(clientSize.width(), clientSize.height() - SB->sizeHint().height());
    LayoutControls();
}

void TFMain::LayoutControls()
{
    QWidget* client = centralWidget();
    const TDesignScale s(this);
    const QSize button =
        ButtonSize(s, {BPlatformFolder, BProjectFolder, BTestFolder, BCreateAll, BUpdate});
    const int w = client->width();
    const int h = client->height();

    const int folderButtonTop =
        qMax(ContentTop(GBPlatformFolder, s, 22), ContentTop(GBProjectFolder, s, 22));
    const int folderBoxHeight =
        qMax(s(kFolderBoxHeight), folderButtonTop + button.height() + s(14));
    const int labelLeft = qMax(s(kLabelLeft), s(24) + button.width() + s(21));
    const int labelHeight =
        qMax(LPlatformFolder->sizeHint().height(), LProjectFolder->sizeHint().height());
    const int labelTop = folderButtonTop + (button.height() - labelHeight) / 2;
    const int labelWidth = qMax(0, w - labelLeft - s(kLabelRightMargin));
    for (QPushButton* folderButton : {BPlatformFolder, BProjectFolder})
        folderButton->setGeometry(QRect(QPoint(s(24), folderButtonTop), button));
    for (QLabel* label : {LPlatformFolder, LProjectFolder})
        label->setGeometry(labelLeft, labelTop, labelWidth, labelHeight);
    GBPlatformFolder->setGeometry(0, 0, w, folderBoxHeight);
    GBProjectFolder->setGeometry(0, folderBoxHeight, w, folderBoxHeight);

    const int panelWidth = std::max(
        {s(kPanelWidth), button.width() + s(54), GroupBox1->minimumSizeHint().width() + 6});
    const int createAllTop = ContentTop(GroupBox1, s, 25);
    const int updateTop = createAllTop + button.height() + s(22);
    const int processBoxHeight = qMax(s(kProcessBoxHeight), updateTop + button.height() + s(15));
    BTestFolder->setGeometry(QRect(QPoint(s(24), s(14)), button));
    BCreateAll->setGeometry(QRect(QPoint(s(20), createAllTop), button));
    BUpdate->setGeometry(QRect(QPoint(s(20), updateTop), button));

    const int top = 2 * folderBoxHeight;
    Panel1->setGeometry(0, top, panelWidth, qMax(0, h - top));
    Tabs->setGeometry(panelWidth, top, qMax(0, w - panelWidth), qMax(0, h - top));
    GroupBox1->setGeometry(3, qMax(0, Panel1->height() - processBoxHeight - 3), panelWidth - 6,
                           processBoxHeight);

    // Smaller than this, the controls would run into each other.
    const int panelLeast = s(14) + button.height() + s(8) + processBoxHeight + 3;
    const QSize tabsLeast = Tabs->minimumSizeHint();
    client->setMinimumSize(
        std::max({panelWidth + s(160), panelWidth + tabsLeast.width(), labelLeft + s(160)}),
        top + qMax(panelLeast, tabsLeast.height()));
}

bool TFMain::eventFilter(QObject* watched, QEvent* event)
{
    // A control whose font or text changed asks its container for room again.
    if ((watched == centralWidget() && event->type() == QEvent::Resize) ||
        event->type() == QEvent::LayoutRequest)
        LayoutControls();
    return QMainWindow::eventFilter(watched, event);
}
