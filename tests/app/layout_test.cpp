// Nothing of the window is cut off, whatever the size of the fonts or the
// scale of the screen. The suite runs this as it is, with every font at 1.5
// times its size (a screen of 144 dots per inch that Qt does not scale, with
// TOUCHFLASH_TEST_FONT_DPI=144 telling this test so) and at a scale factor of
// 2 (QT_SCALE_FACTOR=2).
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "tests/app/form_fixture.h"

namespace {

// True when `inner`, in `widget`'s coordinates, lies inside `outer`.
bool Inside(const QWidget* widget, const QWidget* outer) {
    const QRect placed(widget->mapTo(outer->window(), QPoint(0, 0)), widget->size());
    const QRect frame(outer->mapTo(outer->window(), QPoint(0, 0)), outer->size());
    return frame.contains(placed);
}

// The widest of the texts, in `label`'s font.
int WidestText(const QLabel* label, std::initializer_list<const char*> texts) {
    int widest = 0;
    for (const char* text : texts) {
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(QString::fromUtf8(text)));
    }
    return widest;
}

}  // namespace

using LayoutTest = FormTest;

TEST_F(LayoutTest, TheEnvironmentTookEffect) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const int fontDpi = qEnvironmentVariableIntValue("TOUCHFLASH_TEST_FONT_DPI");
    if (fontDpi != 0) {
        EXPECT_EQ(qRound(screen->logicalDotsPerInchY()), fontDpi);
    }
    const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
    if (!scale.isEmpty()) {
        EXPECT_DOUBLE_EQ(screen->devicePixelRatio(), scale.toDouble());
    }
}

TEST_F(LayoutTest, NothingIsCutOff) {
    TMainForm& form = MakeForm();
    form.show();
    QApplication::processEvents();

    // The toolbar holds its buttons and the notice panel at their full height.
    for (QWidget* part :
         {static_cast<QWidget*>(form.SpeedButtonUpdateDevice),
          static_cast<QWidget*>(form.SpeedButtonReset), static_cast<QWidget*>(form.PanelMenu),
          static_cast<QWidget*>(form.SpeedButtonMenu)}) {
        EXPECT_TRUE(Inside(part, form.MainToolBar)) << part->objectName().toStdString();
    }
    EXPECT_GE(form.PanelMenu->height(), form.PanelMenu->fontMetrics().height());
    EXPECT_EQ(form.CGaugeProgressProcent->height(), form.PanelMenu->height());

    // The longest notices fit the panel.
    EXPECT_LE(WidestText(form.PanelMenu, {"Устройство обновлено до версии 255.99",
                                          "The device is updated to version 255.99"}),
              form.PanelMenu->contentsRect().width());

    // The status line at its full height, inside the bar, above the window's
    // bottom edge; the longest status fits its width.
    form.SetStatusLine("Controller \"QOR-ZUMEK-APPL\" is connected...");
    QApplication::processEvents();
    EXPECT_GE(form.StatusPanel0->height(), form.StatusPanel0->sizeHint().height());
    EXPECT_GE(form.StatusPanel0->height(), form.StatusPanel0->fontMetrics().height());
    EXPECT_TRUE(Inside(form.StatusPanel0, form.StatusBar));
    EXPECT_LE(form.StatusBar->geometry().bottom(), form.rect().bottom());
    EXPECT_LE(WidestText(form.StatusPanel0,
                         {"Нет доступа к контроллеру: установите правило udev, описанное в README",
                          "Access to the controller was denied: install the udev rule described "
                          "in the README"}),
              form.StatusPanel0->width());
    // Its size asks nothing of its text: the dots a poll adds cost the bar
    // no new measuring, and the label keeps its place as they grow.
    const QSize hint = form.StatusPanel0->sizeHint();
    const QRect place = form.StatusPanel0->geometry();
    form.SetStatusLine("Controller \"QOR-ZUMEK-APPL\" is connected..........");
    QApplication::processEvents();
    EXPECT_EQ(form.StatusPanel0->sizeHint(), hint);
    EXPECT_EQ(form.StatusPanel0->geometry(), place);

    // The page's tab and a useful log between the toolbar and the status bar.
    const QTabBar* tabs = form.PageControlMain->tabBar();
    EXPECT_GE(tabs->height(), tabs->sizeHint().height());
    EXPECT_GE(tabs->tabRect(0).width(),
              tabs->fontMetrics().horizontalAdvance(form.PageControlMain->tabText(0)));
    EXPECT_LE(form.MainToolBar->geometry().bottom(), form.MainPanel->geometry().top());
    EXPECT_LE(form.MainPanel->geometry().bottom(), form.StatusBar->geometry().top());
    EXPECT_GE(form.Memo->viewport()->height(), 10 * form.Memo->fontMetrics().lineSpacing());
}
