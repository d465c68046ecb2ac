/*
 * Checks the firmware file chooser by running its real QFileDialog without a user. Each test
 * installs a runner with SetFileDialogRunner; ChooseFirmwareFile hands it the dialog, and the
 * runner inspects it, then accepts or rejects it. Most tests use RunWith, which copies the
 * dialog's settings into seen_ for checks after the call; the listing and placement tests install
 * runners that show the dialog. The stored firmware path sets the starting folder, so tests store
 * it before they call the chooser.
 */
#include "widgets/file_chooser.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QScreen>
#include <QSignalSpy>
#include <filesystem>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "settings/settings_state.h"
#include "tests/settings/settings_fixture.h"
#include "texts/language.h"
#include "ui/shell.h"

namespace fs = std::filesystem;

namespace {

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// What the dialog looked like when it ran.
struct SeenDialog {
    bool ran = false;
    QString directory;
    QString title;
    QStringList nameFilters;
    QString selectedNameFilter;
    QString shownNameFilter;
    QString defaultSuffix;
    // The starting modes differ from the ones the tests expect, so a value that was never noted
    // cannot pass for a right one.
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
    bool nonNative = false;
};

class FileChooserTest : public SettingsFileFixture {
  protected:
    void TearDown() override {
        // The runner may hold references to the fixture or to locals of a test body that has
        // ended, so it is removed before anything else is torn down.
        SetFileDialogRunner(nullptr);
        SettingsFileFixture::TearDown();
    }

    // A runner that notes the dialog's settings, then picks `typed` (as if
    // typed into the name field) or cancels when `typed` is empty.
    void RunWith(const QString& typed) {
        // `typed` is captured by value because the runner is called after RunWith has returned.
        SetFileDialogRunner([this, typed](QFileDialog& dialog) {
            seen_.ran = true;
            seen_.directory = dialog.directory().absolutePath();
            seen_.title = dialog.windowTitle();
            seen_.nameFilters = dialog.nameFilters();
            seen_.selectedNameFilter = dialog.selectedNameFilter();
            // This is the object name of the type list in Qt's own dialog. Without such a list
            // shownNameFilter keeps its former value, which is empty on a first run.
            if (const auto* types = dialog.findChild<QComboBox*>("fileTypeCombo")) {
                seen_.shownNameFilter = types->currentText();
            }
            seen_.defaultSuffix = dialog.defaultSuffix();
            seen_.fileMode = dialog.fileMode();
            seen_.acceptMode = dialog.acceptMode();
            seen_.nonNative = dialog.testOption(QFileDialog::DontUseNativeDialog);
            if (typed.isEmpty()) {
                dialog.reject();
                return false;
            }
            dialog.selectFile(typed);
            // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so
            // the file dialog's version still runs.
            static_cast<QDialog&>(dialog).accept();  // the file dialog checks the name first
            // The file dialog may refuse the name and stay open, so the result is asked for rather
            // than taken as accepted.
            return dialog.result() == QDialog::Accepted;
        });
    }

    SeenDialog seen_;
};

TEST_F(FileChooserTest, OpensInTheFolderOfTheStoredFileWithTheLdrFilter) {
    const fs::path firmware = folder_.Path() / "fw";
    fs::create_directory(firmware);
    // Only the folder exists; board.LDR is never created, so the dialog must open there without
    // the stored file.
    ASSERT_TRUE(StoreFirmwarePath((firmware / "board.LDR").string()));
    RunWith("");
    EXPECT_EQ(ChooseFirmwareFile(nullptr), "");
    ASSERT_TRUE(seen_.ran);
    EXPECT_EQ(seen_.directory, Q(firmware));
    EXPECT_EQ(seen_.title, "Выбор файла обновления прошивки устройства");
    EXPECT_EQ(seen_.nameFilters, QStringList({"*.LDR (*.LDR *.ldr)"}));
    EXPECT_EQ(seen_.shownNameFilter, "*.LDR");  // as the user reads it
    // Qt 6.4 (Debian 12) answers with the text shown, Qt 6.8 (Debian 13)
    // with the filter itself; either way the one filter is the chosen one.
    EXPECT_TRUE(seen_.selectedNameFilter == seen_.shownNameFilter ||
                seen_.selectedNameFilter == seen_.nameFilters.value(0))
        << seen_.selectedNameFilter.toStdString();
    EXPECT_EQ(seen_.defaultSuffix, "LDR");
    EXPECT_EQ(seen_.fileMode, QFileDialog::AnyFile);
    EXPECT_EQ(seen_.acceptMode, QFileDialog::AcceptOpen);
    EXPECT_TRUE(seen_.nonNative);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(FileChooserTest, TitleFollowsTheLanguage) {
    SetLanguageIndex(kLanguageEnglish);
    RunWith("");
    ChooseFirmwareFile(nullptr);
    EXPECT_EQ(seen_.title, "The choice of device firmware update file");
}

TEST_F(FileChooserTest, ReturnsTheChosenPathAndCancelLeavesTheStoredOne) {
    const fs::path chosen = folder_.Path() / "new.LDR";
    WriteBytes(chosen.string(), "firmware");
    ASSERT_TRUE(StoreFirmwarePath((folder_.Path() / "old.LDR").string()));
    // The settings are compared byte for byte after both a choice and a cancel.
    const std::string before = ReadBytes(SettingsPath());

    RunWith(Q(chosen));
    EXPECT_EQ(ChooseFirmwareFile(nullptr), chosen.string());
    RunWith("");
    EXPECT_EQ(ChooseFirmwareFile(nullptr), "");
    // Storing is the caller's; the chooser itself never writes.
    EXPECT_EQ(ReadBytes(SettingsPath()), before);
}

// Neither file exists, which the dialog's AnyFile mode allows. "board" has no suffix and becomes
// board.LDR, while "other.bin" keeps its own; both land in the stored file's folder.
TEST_F(FileChooserTest, TypedNameOfAMissingFileGetsTheLdrSuffix) {
    ASSERT_TRUE(StoreFirmwarePath((folder_.Path() / "old.LDR").string()));
    RunWith("board");
    EXPECT_EQ(ChooseFirmwareFile(nullptr), (folder_.Path() / "board.LDR").string());
    RunWith("other.bin");
    EXPECT_EQ(ChooseFirmwareFile(nullptr), (folder_.Path() / "other.bin").string());
}

TEST_F(FileChooserTest, FolderNamesWithPercentSignsStayAsTheyAre) {
    // These are printf conversions: a path used anywhere as a format string would come out
    // changed.
    const fs::path odd = folder_.Path() / "100%s" / "%d%n";
    fs::create_directories(odd);
    WriteBytes((odd / "fw %s.LDR").string(), "firmware");
    ASSERT_TRUE(StoreFirmwarePath((odd / "old.LDR").string()));
    RunWith(Q(odd / "fw %s.LDR"));
    EXPECT_EQ(ChooseFirmwareFile(nullptr), (odd / "fw %s.LDR").string());
    EXPECT_EQ(seen_.directory, Q(odd));
}

TEST_F(FileChooserTest, UnreadableSettingsStillOpenTheDialog) {
    // The explicit length of 31 keeps the NUL after the 30 bytes of text; built from the literal
    // alone, the string would end before it.
    WriteBytes(SettingsPath(), std::string("[DirectoryProg]\nPROG=/x/a.LDR\n\0", 31));
    RunWith("");
    EXPECT_EQ(ChooseFirmwareFile(nullptr), "");
    EXPECT_TRUE(seen_.ran);
    // An assertion, since the next line reads the first box.
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Ошибка чтения файла конфигурации программы");
}

TEST_F(FileChooserTest, ListsOnlyLdrFiles) {
    // Both spellings of the suffix must be listed. The other names hold LDR without ending in
    // ".LDR", or lack it altogether.
    for (const char* name : {"a.LDR", "b.ldr", "c.txt", "d.LDR.bak", "LDR"}) {
        WriteBytes(folder_.File(name), "x");
    }
    // Folders stay in the list although the name filter does not match them, so the user can still
    // move into them.
    fs::create_directory(folder_.Path() / "sub");
    ASSERT_TRUE(StoreFirmwarePath(folder_.File("a.LDR")));
    QStringList listed;
    // `listed` is taken by reference, which holds because the runner is called within
    // ChooseFirmwareFile, while this test body is still running.
    SetFileDialogRunner([&listed](QFileDialog& dialog) {
        auto* model = dialog.findChild<QFileSystemModel*>();
        auto* view = dialog.findChild<QListView*>("listView");
        if (model == nullptr || view == nullptr) {
            ADD_FAILURE() << "the dialog's file list was not found";
            return false;
        }
        // The spy is in place before the dialog is shown, so a load that finishes during show() is
        // noted too and the wait below is skipped.
        QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
        dialog.show();
        // The model reads the folder in a thread of its own.
        if (loaded.isEmpty()) {
            // Returns as soon as the signal comes; the ten seconds only limit a load that never
            // ends.
            loaded.wait(10000);
        }
        QApplication::processEvents();
        // Rows are read through the view's own model and root, so they are the entries the user
        // sees in the open folder.
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            listed.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        }
        dialog.reject();
        return false;
    });
    ChooseFirmwareFile(nullptr);
    // Sorted so that the check does not depend on the order in which the dialog shows the entries.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"a.LDR", "b.ldr", "sub"}));
}

TEST_F(FileChooserTest, CentredOverTheMainWindowAndKeptWithinTheScreen) {
    // Away from the screen's centre: centred over the main window. Half off
    // the screen's right and bottom edges: as near to that as the screen
    // allows, at its own size.
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    struct Case {
        QPoint place;
        bool centred;
    };
    // The second window's client area reaches 303 pixels past the right edge (604 wide, starting
    // 300 before it) and 200 past the bottom, so a dialog of 501 by 303 centred on it would not
    // fit on the screen.
    const Case cases[] = {{{37, 81}, true}, {{area.right() - 300, area.bottom() - 200}, false}};
    for (const Case& c : cases) {
        QWidget mainWindow;
        mainWindow.setGeometry(QRect(c.place, QSize(604, 401)));
        mainWindow.show();
        QApplication::processEvents();
        QRect mainFrame;
        QRect dialogFrame;
        QSize dialogSize;
        // The references are to this round's window and rectangles, so each round installs a new
        // runner.
        SetFileDialogRunner([&](QFileDialog& dialog) {
            dialog.resize(501, 303);
            dialog.show();
            // The frames are read only after the window events are handled, since a window's frame
            // is not settled before it is shown.
            QApplication::processEvents();
            mainFrame = mainWindow.frameGeometry();
            dialogFrame = dialog.frameGeometry();
            dialogSize = dialog.size();
            dialog.reject();
            return false;
        });
        EXPECT_EQ(ChooseFirmwareFile(&mainWindow), "");
        // The dialog must be moved into the screen, not shrunk to fit.
        EXPECT_EQ(dialogSize, QSize(501, 303));
        EXPECT_TRUE(area.contains(dialogFrame)) << c.place.x();
        if (c.centred) {
            // Outer sizes: the offscreen platform draws a frame around each window.
            EXPECT_EQ(dialogFrame.top(),
                      mainFrame.top() + mainFrame.height() / 2 - dialogFrame.height() / 2);
            EXPECT_EQ(dialogFrame.left(),
                      mainFrame.left() + mainFrame.width() / 2 - dialogFrame.width() / 2);
            // Makes sure that the checks above were not met by a dialog merely centred on the
            // screen.
            EXPECT_NE(dialogFrame.center(), area.center());
        } else {
            // Touching both edges shows that the dialog was moved no further than it had to be.
            EXPECT_EQ(dialogFrame.bottomRight(), area.bottomRight());
        }
    }
}

}  // namespace
