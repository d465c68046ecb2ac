// The window's dialogs at a scale of 2 on a 1366×768 screen (683×384 to Qt):
// the firmware file dialog and the history each stay within the screen's
// available area, wherever the window stands.
#include <QApplication>
#include <QFileDialog>
#include <QScreen>

#include "app/update_history.h"
#include "tests/app/form_fixture.h"
#include "widgets/file_chooser.h"

namespace {

class SmallScreenTest : public FormTest {
  protected:
    void TearDown() override {
        SetFileDialogRunner(nullptr);
        FormTest::TearDown();
    }

    // The outer rectangle of the file dialog as the window opens it.
    QRect FileDialogFrame(TMainForm& form) {
        QRect frame;
        SetFileDialogRunner([&frame](QFileDialog& dialog) {
            dialog.show();
            QApplication::processEvents();
            frame = dialog.frameGeometry();
            dialog.reject();
            return false;
        });
        ChooseFirmwareFile(&form);
        return frame;
    }

    // The outer rectangle of the history as the menu opens it.
    static QRect HistoryFrame(TMainForm& form) {
        form.MenuItemHistory->trigger();
        QApplication::processEvents();
        const auto* dialog = form.findChild<HistoryDialog*>();
        if (dialog == nullptr) {
            ADD_FAILURE() << "the history did not open";
            return {};
        }
        const QRect frame = dialog->frameGeometry();
        delete dialog;
        return frame;
    }
};

TEST_F(SmallScreenTest, DialogsStayWithinTheScreenWhereverTheWindowStands) {
    const QScreen* screen = QApplication::primaryScreen();
    ASSERT_EQ(screen->geometry().size(), QSize(683, 384))
        << "meant for a 1366×768 screen at QT_SCALE_FACTOR=2";
    const QRect area = screen->availableGeometry();
    TMainForm& form = MakeForm();
    form.show();
    QApplication::processEvents();
    const QPoint places[] = {form.frameGeometry().topLeft(), area.topLeft(),
                             area.bottomRight() - QPoint(100, 100), QPoint(-300, area.top() + 50)};
    for (const QPoint& place : places) {
        form.move(place);
        QApplication::processEvents();
        const QRect file = FileDialogFrame(form);
        const QRect history = HistoryFrame(form);
        EXPECT_FALSE(file.isEmpty());
        EXPECT_TRUE(area.contains(file)) << "file dialog " << file.x() << "," << file.y() << " "
                                         << file.width() << "×" << file.height();
        EXPECT_TRUE(area.contains(history)) << "history " << history.x() << "," << history.y()
                                            << " " << history.width() << "×" << history.height();
    }
}

}  // namespace
