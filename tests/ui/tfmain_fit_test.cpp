/*
 * Measures the window's controls after layout and lists whatever a user would see as clipped,
 * overlapping or outside its parent. LayoutFaults goes through the tabs and calls
 * LayoutFaultsInView for each; an empty list means that everything fits. The fixture sets the
 * application's font before it builds the window, so the first size already follows from that
 * font. Each test runs once per font factor, at the first size, at the smallest size and after a
 * change of font in the open window.
 */
#include "fixturetree.h"
#include "fs/defaultfilesystem.h"
#include "fs/filesystem.h"
#include "messagebox.h"
#include "qtprinters.h"
#include "tfmain.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

// Run once per display scale (QT_SCALE_FACTOR is read when QApplication starts); every
// check holds in the application's font and in a font half as large again.
namespace {

// Falls back to the class name, so that a fault in a control without an object name can still be
// traced.
QString Name(const QWidget* widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// What a user would see go wrong: clipped texts, controls running into each other or out
// of their parent, controls on a group box's title.
QStringList LayoutFaultsInView(const TFMain& window)
{
    QStringList faults;
    const QWidget* client = window.centralWidget();
    const QList<const QWidget*> containers{client, window.GBPlatformFolder, window.GBProjectFolder,
                                           window.Panel1, window.GroupBox1};
    for (const QWidget* parent : containers) {
        QList<const QWidget*> children;
        // Direct children only: their geometries share the parent's coordinates and can be
        // compared with each other.
        for (const QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(&window))
                children << child;
        const auto* box = qobject_cast<const QGroupBox*>(parent);
        if (box && box->minimumSizeHint().width() > box->width())
            faults << u"title of %1 is cut"_s.arg(Name(box));
        // For a group box the contents area excludes the frame and the title, so a control on the
        // title counts as leaving the box.
        const QRect inside = box ? box->contentsRect() : parent->rect();
        for (qsizetype i = 0; i < children.size(); ++i) {
            const QWidget* child = children[i];
            if (!inside.contains(child->geometry()))
                faults << u"%1 leaves %2"_s.arg(Name(child), Name(parent));
            // Starting at i + 1 looks at each pair once. Controls that merely touch do not
            // intersect.
            for (qsizetype j = i + 1; j < children.size(); ++j)
                if (child->geometry().intersects(children[j]->geometry()))
                    faults << u"%1 overlaps %2"_s.arg(Name(child), Name(children[j]));
        }
    }
    for (const QPushButton* button : client->findChildren<QPushButton*>()) {
        if (!button->isVisibleTo(&window))
            continue;
        // The size hint is what the button needs for its text in the current font; anything
        // smaller cuts it.
        const QSize hint = button->sizeHint();
        if (hint.width() > button->width() || hint.height() > button->height())
            faults << u"%1 is %2x%3, its text needs %4x%5"_s.arg(Name(button))
                          .arg(button->width())
                          .arg(button->height())
                          .arg(hint.width())
                          .arg(hint.height());
    }
    for (const QLabel* label : {window.LPlatformFolder, window.LProjectFolder})
        if (label->sizeHint().height() > label->height())
            faults << u"%1 is too low for its font"_s.arg(Name(label));
    return faults;
}

// The same with each of the tabs beside the panel shown in turn; the log's is shown again
// after.
QStringList LayoutFaults(TFMain& window)
{
    QStringList faults;
    // Counts down so that the tab at index 0, the log, is the one left showing.
    for (int tab = window.Tabs->count() - 1; tab >= 0; --tab) {
        window.Tabs->setCurrentIndex(tab);
        // Lets the pending layout of the newly shown tab happen before it is measured.
        QApplication::processEvents();
        for (const QString& fault : LayoutFaultsInView(window))
            faults << window.Tabs->tabText(tab) + u": "_s + fault;
    }
    return faults;
}

class WindowFit : public testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        TMessageBox::SetRecordOnly(true);
        QFont font = m_appFont;
        font.setPointSizeF(m_appFont.pointSizeF() * GetParam());
        // Has to come before the window is built, and TearDown has to undo it, because the font
        // belongs to the whole application and would carry over into the next test.
        QApplication::setFont(font);
        tree.MakeFolder(u"bin"_s);
        window = std::make_unique<TFMain>(tree.Path(u"bin/plexu-projects"_s), fs);
        window->show();
    }

    void TearDown() override
    {
        window.reset();
        QApplication::setFont(m_appFont);
        TMessageBox::SetRecordOnly(false);
    }

    // Initialised before SetUp runs, so it holds the font without the factor.
    const QFont m_appFont = QApplication::font();
    TFixtureTree tree;
    TDefaultFileSystem fs;
    std::unique_ptr<TFMain> window;
};

TEST_P(WindowFit, RunsAtTheScaleItWasStartedWith)
{
    // Without the variable the scale is taken as 1.
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", u"1"_s).toDouble();
    EXPECT_DOUBLE_EQ(window->devicePixelRatioF(), scale);
}

TEST_P(WindowFit, EveryTextFitsAndNothingOverlapsAtTheFirstSize)
{
    EXPECT_EQ(LayoutFaults(*window), QStringList());
}

TEST_P(WindowFit, EveryTextFitsAndNothingOverlapsAtTheSmallestSize)
{
    // The window cannot go below its minimum size, so asking for 1x1 yields the smallest size a
    // user can reach.
    window->resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(LayoutFaults(*window), QStringList());
}

TEST_P(WindowFit, ControlsFollowAFontChangedWhileOpen)
{
    QFont larger = QApplication::font();
    // Multiplies the fixture's factor: in the LargerFont run the text ends up at 1.5 * 1.5 = 2.25
    // times the original size.
    larger.setPointSizeF(larger.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    QApplication::processEvents();
    // The smallest size has to be asked for again, as the minimum must have grown with the font.
    window->resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(LayoutFaults(*window), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Fonts, WindowFit, testing::Values(1.0, 1.5),
                         [](const testing::TestParamInfo<double>& info) {
                             // These names become part of the test names, so they must be unique
                             // and free of spaces and dots.
                             return info.param == 1.0 ? "ApplicationFont" : "LargerFont";
                         });

} // namespace
