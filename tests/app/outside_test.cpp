// Ways into the window from outside it: a file on the command line, a file
// dropped on the window, and the program's own options.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>
#include <fstream>
#include <iterator>

#include "app/window_arguments.h"
#include "base/sha256.h"
#include "sim/ldr_file.h"
#include "sim/sim_control.h"
#include "tests/app/sim_form_fixture.h"
#include "widgets/file_chooser.h"

// Checks how words from the command line become parsed arguments, and how a firmware file handed
// straight to the main window reaches a simulated controller without the file dialog. The fixture
// writes an image to a temporary folder, counts attempts to open the dialog and reads the
// simulated flash back. The window tests then either give the path to the form or send it drag and
// drop events. From there they wait in order: first for the firmware requests or a message box,
// then for the operation to end, and only then compare flash, boxes and dialog count.
TEST(WindowArgumentsTest, AFileQtsOptionsHelpVersionAndUnknownOptions) {
    struct Case {
        std::vector<std::string> words;
        bool help;
        bool version;
        bool unknown;
        std::string file;
        // Empty by default, so rows that leave it out also check that no digest was taken, as with
        // the malformed "abc".
        std::string expectSha256 = {};
    };
    // 60 + 4 = 64 hexadecimal digits. The row that passes the upper-case form expects this
    // lower-case one back, so parsing has to normalise the case.
    const std::string kSha256 = std::string(60, 'a') + "09cf";
    const std::string kSha256Upper = std::string(60, 'A') + "09CF";
    const Case cases[] = {
        {{}, false, false, false, ""},
        {{"fw.LDR"}, false, false, false, "fw.LDR"},
        {{"--help"}, true, false, false, ""},
        {{"-h"}, true, false, false, ""},
        {{"--version"}, false, true, false, ""},
        {{"--bogus"}, false, false, true, ""},
        {{"-x", "fw.LDR"}, false, false, true, "fw.LDR"},
        {{"a.LDR", "b.LDR"}, false, false, true, "a.LDR"},  // one file at most
        {{"--", "-odd.LDR"}, false, false, false, "-odd.LDR"},
        // Qt's own options stay Qt's, with their values.
        {{"-platform", "offscreen", "fw.ldr"}, false, false, false, "fw.ldr"},
        {{"--style", "fusion"}, false, false, false, ""},
        {{"-reverse", "fw.LDR"}, false, false, false, "fw.LDR"},
        {{"--version", "--bogus"}, false, true, true, ""},
        // The given file's expected SHA-256, as a word of its own or after "=".
        {{"--expect-sha256", kSha256Upper, "fw.LDR"}, false, false, false, "fw.LDR", kSha256},
        {{"fw.LDR", "--expect-sha256=" + kSha256}, false, false, false, "fw.LDR", kSha256},
        {{"--expect-sha256", "abc", "fw.LDR"}, false, false, true, "fw.LDR"},
        {{"--expect-sha256"}, false, false, true, ""},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const std::string& word : c.words) {
            joined += word + " ";
        }
        SCOPED_TRACE(joined);
        const WindowArguments parsed = ParseWindowArguments(c.words);
        EXPECT_EQ(parsed.help, c.help);
        EXPECT_EQ(parsed.version, c.version);
        EXPECT_EQ(parsed.unknown, c.unknown);
        EXPECT_EQ(parsed.file, c.file);
        EXPECT_EQ(parsed.expectSha256, c.expectSha256);
        // Comparing two booleans checks both directions: -1 has to come back when none of the
        // three flags is set, and must not when any is. The row "-x fw.LDR" names a file, yet its
        // unknown option still rules out -1.
        EXPECT_EQ(AnswerWithoutWindow(parsed) == -1, !c.help && !c.version && !c.unknown);
    }
}

// Replaces the file dialog with a counter, so a test can prove that a path got in without the user
// being asked.
class OutsideTest : public SimFormTest {
  protected:
    void SetUp() override {
        SimFormTest::SetUp();
        // The lambda captures this fixture, so it has to be removed in TearDown before the fixture
        // is destroyed.
        SetFileDialogRunner([this](QFileDialog&) {
            ++dialogs_;
            return false;
        });
    }
    void TearDown() override {
        SetFileDialogRunner(nullptr);
        SimFormTest::TearDown();
    }

    // The version goes into the header and also selects the data pattern, so a later flash
    // comparison shows which file was written. The check is EXPECT because a fatal ASSERT cannot
    // be used in a function that returns a value.
    std::string WriteFirmwareFile(const char* name, uint16_t version) {
        sim::LdrContents contents;
        contents.appVersion = version;
        contents.data = sim::MarkedFirmwareData(version, kDataSize);
        const std::string path = folder_.filePath(name).toStdString();
        EXPECT_TRUE(sim::WriteBytesToFile(path, sim::BuildLdrFile(contents)));
        return path;
    }

    // Reads exactly as many bytes as the image holds (96), since comparing vectors also compares
    // their lengths.
    std::vector<uint8_t> Flash() {
        std::vector<uint8_t> flash(kDataSize);
        sim_get_flash(0, flash.data(), static_cast<unsigned int>(flash.size()));
        return flash;
    }

    static constexpr std::size_t kDataSize = 32 * 3;
    int dialogs_ = 0;
};

TEST_F(OutsideTest, AGivenFileWaitsForTheControllerThenUpdatesWithoutTheDialog) {
    // Set before the form is made, so the file is given while there is nothing to connect to.
    sim_set_bridge_count(0);
    TMainForm& form = MakeForm();
    form.UpdateWithFile(WriteFirmwareFile("given.LDR", 123));
    // That nothing was sent cannot be awaited as a condition, so a fixed time passes before the
    // count is checked.
    WaitProcessingEvents(600);
    EXPECT_EQ(CountSent(kFirmwareRequest), 0);

    sim_set_bridge_count(1);
    ASSERT_TRUE(WaitFor([&] { return CountSent(kFirmwareRequest) == 4; }, 5000));
    // Waiting for the requests first matters: before the update starts no operation is running
    // either, and this condition could hold too early.
    ASSERT_TRUE(WaitFor([&] { return !OperationRunning() && IsConnected(); }, 10000));
    EXPECT_EQ(dialogs_, 0);
    EXPECT_EQ(Flash(), sim::MarkedFirmwareData(123, kDataSize));
    EXPECT_EQ(form.PanelMenu->text(), QString::fromUtf8("Устройство обновлено до версии 1.23"));
    // Once only, and the folder is remembered as a choice would be.
    WaitProcessingEvents(400);
    // The count covers the whole test, so a second run of the same file would push it past 4.
    EXPECT_EQ(CountSent(kFirmwareRequest), 4);
    EXPECT_NE(ReadSettings().find("given.LDR"), std::string::npos) << ReadSettings();
}

// A file given with the SHA-256 it must have: another file's is refused in
// a box naming both, before anything is sent; its own is written.
TEST_F(OutsideTest, AGivenFileWithAnotherSha256IsRefusedAndWithItsOwnIsWritten) {
    TMainForm& form = MakeForm();
    const std::string path = WriteFirmwareFile("given.LDR", 123);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    const std::string actual = FormatSha256(ComputeSha256(bytes));
    // 63 + 1 = 64 digits: a well-formed digest, so the refusal comes from the mismatch and not
    // from its format.
    const std::string other = std::string(63, '0') + "1";

    form.UpdateWithFile(path, other);
    ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return !OperationRunning(); }, 5000));
    EXPECT_EQ(boxes_[0].kind, BoxKind::kError);
    EXPECT_NE(boxes_[0].text.find(actual), std::string::npos) << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find(other), std::string::npos) << boxes_[0].text;
    EXPECT_EQ(CountSent(kFirmwareRequest), 0);

    // Emptied so that the later check for no boxes speaks of the second attempt alone.
    boxes_.clear();
    form.UpdateWithFile(path, actual);
    ASSERT_TRUE(WaitFor([&] { return CountSent(kFirmwareRequest) == 4; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return !OperationRunning() && IsConnected(); }, 10000));
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(Flash(), sim::MarkedFirmwareData(123, kDataSize));
}

TEST_F(OutsideTest, AGivenFileTakesTheSameQuestions) {
    sim_device_info boot{};
    // The file below gets the version the controller itself reports, which makes the update ask a
    // yes/no question. The answer No is set beforehand, and nothing may be sent after it.
    sim_get_device_info(0, SIM_MODE_BOOT, &boot);
    TMainForm& form = MakeForm();
    boxAnswer_ = BoxAnswer::kNo;
    form.UpdateWithFile(WriteFirmwareFile("same.ldr", boot.app_version));
    ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); }, 5000));
    ASSERT_TRUE(WaitFor([&] { return !OperationRunning(); }, 5000));
    EXPECT_TRUE(boxes_[0].yesNo);
    EXPECT_EQ(CountSent(kFirmwareRequest), 0);
    EXPECT_EQ(dialogs_, 0);
}

TEST_F(OutsideTest, ADroppedLdrFileIsUpdatedAndOtherDropsAreRefused) {
    TMainForm& form = MakeForm();
    ASSERT_TRUE(WaitFor([&] { return form.SpeedButtonUpdateDevice->isEnabled(); }, 5000));
    // Plays both halves of a drag: the drop is sent only if the enter event was accepted, and the
    // result is true only if both were. sendEvent delivers synchronously and takes no ownership,
    // so the events and the mime data can live on the stack.
    const auto drop = [&](const QString& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&form, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropped(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&form, &dropped);
        return dropped.isAccepted();
    };
    const QString text = folder_.filePath("notes.txt");
    EXPECT_FALSE(drop(text));
    WaitProcessingEvents(300);
    EXPECT_EQ(CountSent(kFirmwareRequest), 0);

    EXPECT_TRUE(drop(QString::fromStdString(WriteFirmwareFile("dropped.LDR", 123))));
    ASSERT_TRUE(WaitFor([&] { return CountSent(kFirmwareRequest) == 4; }, 5000));
    ASSERT_TRUE(WaitFor([&] { return !OperationRunning(); }, 10000));
    EXPECT_EQ(dialogs_, 0);
    EXPECT_EQ(Flash(), sim::MarkedFirmwareData(123, kDataSize));
}

TEST_F(OutsideTest, AGivenFileWhoseUpdateCannotReadTheControllerIsOfferedToThatUpdateAlone) {
    TMainForm& form = MakeForm();
    ASSERT_TRUE(WaitFor([&] { return form.SpeedButtonUpdateDevice->isEnabled(); }, 5000));
    // Gone before the monitor has seen it go: the update's own read fails.
    sim_set_plugged(0, 0);
    // The button is checked right after this call with no events processed in between, so the
    // failed read has to take effect before it returns.
    form.UpdateWithFile(WriteFirmwareFile("given.LDR", 123));
    // The failed read leaves the buttons disabled until the monitor finds it lost.
    EXPECT_FALSE(form.SpeedButtonUpdateDevice->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return !IsConnected(); }, 5000));
    EXPECT_FALSE(form.SpeedButtonUpdateDevice->isEnabled());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, BoxKind::kError);
    // rfind from position 0 can match only at the start, so this tests the prefix and leaves the
    // text after the line break free.
    EXPECT_EQ(boxes_[0].text.rfind("Ошибка чтения конфигурации устройства\n", 0), 0u)
        << boxes_[0].text;
    EXPECT_EQ(dialogs_, 0);

    // Nor is it kept for the controller that comes next.
    sim_set_plugged(0, 1);
    // The button coming back shows that the controller was found again; the pause after it gives a
    // kept file time to start an update wrongly.
    ASSERT_TRUE(WaitFor([&] { return form.SpeedButtonUpdateDevice->isEnabled(); }, 5000));
    WaitProcessingEvents(400);
    EXPECT_EQ(CountSent(kFirmwareRequest), 0);
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(dialogs_, 0);
    // A click of the user's own asks for the file.
    form.SpeedButtonUpdateDevice->click();
    // click() runs its handler before returning, so no wait is needed. The stub returns false
    // without choosing a file, so the request count stays at 0.
    EXPECT_EQ(dialogs_, 1);
    EXPECT_EQ(CountSent(kFirmwareRequest), 0);
}
