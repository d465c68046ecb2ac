// Loading and saving the window's settings. This program's primary screen is
// 1280 x 1024 at (100, 50), so every check has to take the origin into account.
#include "app/settings_io.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <csignal>
#include <sstream>

#include "app/signal_close.h"
#include "tests/app/form_fixture.h"

namespace {

const QRect kScreen(100, 50, 1280, 1024);
const QSize kWindow(604, 441);
// Centred: 100 + 640 - 302 and 50 + 512 - 220.
constexpr int kCentredLeft = 438;
constexpr int kCentredTop = 342;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(WindowPlacementTest, EdgesAgainstAScreenNotAtTheOrigin) {
    EXPECT_EQ(CentredWindowPosition(kScreen, kWindow), QPoint(kCentredLeft, kCentredTop));
    struct Case {
        int stored;
        int top;
        int left;
    };
    const Case cases[] = {
        {-1, kCentredTop, -1},
        {0, kCentredTop, 0},
        {49, kCentredTop, 49},
        {50, 50, 50},
        {-202, kCentredTop, -202},  // half the width left of the screen
        {-203, kCentredTop, kCentredLeft},
        {854, 854, 854},  // 50 + 1024 - 220: half the height on the screen
        {855, kCentredTop, 855},
        {1078, kCentredTop, 1078},  // 100 + 1280 - 302
        {1079, kCentredTop, kCentredLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(CheckedWindowTop(c.stored, kScreen, kWindow), c.top);
        EXPECT_EQ(CheckedWindowLeft(c.stored, kScreen, kWindow), c.left);
    }
    // Odd sizes halve toward zero: (-605)/2 = -302.
    EXPECT_EQ(CheckedWindowLeft(-302, QRect(0, 0, 800, 600), QSize(605, 441)), -302);
    EXPECT_EQ(CheckedWindowLeft(-303, QRect(0, 0, 800, 600), QSize(605, 441)), 98);
}

using SettingsIoTest = FormTest;

TEST_F(SettingsIoTest, TheTestScreenIsOffTheOrigin) {
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(PrimaryScreenGeometry(), kScreen);
}

TEST_F(SettingsIoTest, NoFileOpensCentredInRussianOnPageZeroAndSavesSixKeys) {
    TMainForm& form = MakeForm();
    EXPECT_EQ(form.frameGeometry().size(), kWindow);
    EXPECT_EQ(form.pos(), QPoint(kCentredLeft, kCentredTop));
    EXPECT_EQ(LanguageIndex(), kLanguageRussian);
    EXPECT_TRUE(form.MenuItemLanguageRussianx->isChecked());
    EXPECT_FALSE(form.MenuItemDebug->isChecked());
    EXPECT_FALSE(form.MenuItemLog->isChecked());
    EXPECT_EQ(form.PageControlMain->currentIndex(), 0);
    EXPECT_TRUE(boxes_.empty());

    form.move(200, 300);
    form.MenuItemLog->setChecked(true);
    form.SetLanguage(kLanguageEnglish);
    EXPECT_TRUE(form.close());
    EXPECT_EQ(Lines(ReadSettings()),
              std::vector<std::string>({"[MainSettings]", "MainTop=300", "MainLeft=200",
                                        "ActivePage=0", "Lang=1", "Log=1", "Debug=0"}));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SettingsIoTest, StoredPositionsAreCheckedAgainstThePrimaryScreen) {
    struct Case {
        const char* top;
        const char* left;
        QPoint expected;
    };
    const Case cases[] = {
        {"-1", "-1", QPoint(-1, kCentredTop)},
        {"50", "-202", QPoint(-202, 50)},
        {"49", "-203", QPoint(kCentredLeft, kCentredTop)},
        {"854", "1078", QPoint(1078, 854)},
        {"855", "1079", QPoint(kCentredLeft, kCentredTop)},
        {"0x64", "$64", QPoint(100, 100)},
        {"0X64", " 300 ", QPoint(300, 100)},
        {"top", "", QPoint(kCentredLeft, kCentredTop)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.top) + " / " + c.left);
        WriteSettings(std::string("[MainSettings]\nMainTop=") + c.top + "\nMainLeft=" + c.left +
                      "\n");
        TMainForm& form = MakeForm();
        EXPECT_EQ(form.pos(), c.expected);
    }
}

TEST_F(SettingsIoTest, PageCheckMarksAndLanguageFromTheFile) {
    struct Case {
        const char* page;
        const char* log;
        const char* debug;
        const char* lang;
        bool logOn;
        bool debugOn;
        int32_t language;
    };
    const Case cases[] = {
        {"1", "1", "1", "1", true, true, kLanguageEnglish},
        {"-1", "0", "5", "2", false, true, kLanguageRussian},
        {"0", "yes", "word", "-1", false, false, kLanguageRussian},
        {"x", "$1", "0", "English", true, false, kLanguageRussian},
        {"", "", "", "0x1", false, false, kLanguageEnglish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.debug) + " / " + c.lang);
        WriteSettings(std::string("[MainSettings]\nActivePage=") + c.page + "\nLog=" + c.log +
                      "\nDebug=" + c.debug + "\nLang=" + c.lang + "\n");
        SetLanguageIndex(kLanguageRussian);
        TMainForm& form = MakeForm();
        EXPECT_EQ(form.PageControlMain->currentIndex(), 0);
        EXPECT_EQ(form.MenuItemLog->isChecked(), c.logOn);
        EXPECT_EQ(form.MenuItemDebug->isChecked(), c.debugOn);
        // Debug mode shows both items, or neither.
        EXPECT_EQ(form.MenuItemDebug->isVisible(), c.debugOn);
        EXPECT_EQ(form.MenuItemLog->isVisible(), c.debugOn);
        // A language is always set: check mark and title in place.
        EXPECT_EQ(LanguageIndex(), c.language);
        EXPECT_EQ(form.MenuItemLanguageEnglishx->isChecked(), c.language == kLanguageEnglish);
        EXPECT_EQ(form.MenuItemLanguageRussianx->isChecked(), c.language == kLanguageRussian);
        EXPECT_FALSE(form.windowTitle().isEmpty());
        EXPECT_TRUE(boxes_.empty());
    }
}

TEST_F(SettingsIoTest, HandEditedFileKeepsEverythingElseByteForByte) {
    const std::string original =
        "; touchflash settings, edited by hand\r\n"
        "[DirectoryProg]\r\n"
        "PROG=/home/user/fw/board.LDR\r\n"
        "\r\n"
        "[mainsettings]\r\n"
        "  MainTop = 200   \r\n"
        "; keep this comment\r\n"
        "Colour=blue\r\n"
        "Lang=1\r\n"
        "[Other]\r\n"
        "Debug=1\r\n";
    WriteSettings(original);
    TMainForm& form = MakeForm();
    EXPECT_EQ(form.y(), 200);
    EXPECT_EQ(LanguageIndex(), kLanguageEnglish);
    EXPECT_FALSE(form.MenuItemDebug->isChecked());
    EXPECT_TRUE(form.close());

    const std::string saved = ReadSettings();
    // Every line that is not one of the six keys stays as it was, in order.
    const char* kept[] = {"; touchflash settings, edited by hand\r",
                          "[DirectoryProg]\r",
                          "PROG=/home/user/fw/board.LDR\r",
                          "\r",
                          "[mainsettings]\r",
                          "; keep this comment\r",
                          "Colour=blue\r",
                          "[Other]\r",
                          "Debug=1\r"};
    std::size_t from = 0;
    for (const char* line : kept) {
        SCOPED_TRACE(line);
        const std::size_t at = saved.find(std::string(line) + "\n", from);
        ASSERT_NE(at, std::string::npos) << saved;
        from = at + 1;
    }
    // The six keys are now in the program's own section.
    auto reread = std::make_unique<IniFile>(SettingsPath());
    EXPECT_EQ(reread->ReadInteger("MainSettings", "MainTop", -1), 200);
    EXPECT_EQ(reread->ReadInteger("MainSettings", "Lang", -1), 1);
    EXPECT_EQ(reread->ReadString("MainSettings", "Debug", "missing"), "0");
    EXPECT_EQ(reread->ReadString("Other", "Debug", "missing"), "1");
    for (const char* key : {"MainLeft", "ActivePage", "Log"}) {
        EXPECT_NE(reread->ReadString("MainSettings", key, "missing"), "missing") << key;
    }
}

namespace {

// A path under a plain file: nothing can be written there, even by root.
std::string UnwritablePath(const QTemporaryDir& folder) {
    const std::string blocker = folder.filePath("not-a-folder").toStdString();
    QFile file(QString::fromStdString(blocker));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return blocker + "/touchflash.ini";
}

}  // namespace

TEST_F(SettingsIoTest, UnwritableFileShowsOneBoxAndTheWindowStillCloses) {
    TMainForm& form = MakeForm();
    const std::string path = UnwritablePath(folder_);
    ASSERT_FALSE(HasFailure());
    SetSettingsFilePath(path);
    form.SetLanguage(kLanguageEnglish);
    EXPECT_TRUE(form.close());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Unable to write to " + path);
    EXPECT_EQ(boxes_[0].caption, "Error");
    EXPECT_FALSE(form.MonitorTimerOn());
}

TEST_F(SettingsIoTest, UnreadableFileStartsCentredInRussianAndIsLeftAlone) {
    const std::string binary("[MainSettings]\nMainTop=60\0\1\2Lang=1\n", 34);
    WriteSettings(binary);
    SetLanguageIndex(kLanguageEnglish);
    // The box is placed over the main window: it must already stand where it
    // will be seen, not at its design position (off a small screen).
    QPoint windowAtBox;
    SetBoxResponder([this, &windowAtBox](const BoxRequest& request) {
        boxes_.push_back(request);
        windowAtBox = MainForm()->pos();
        return BoxAnswer::kOk;
    });
    TMainForm& form = MakeForm();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(windowAtBox, QPoint(kCentredLeft, kCentredTop));
    EXPECT_EQ(boxes_[0].text, "Error reading the configuration file of the program");
    EXPECT_EQ(form.pos(), QPoint(kCentredLeft, kCentredTop));
    EXPECT_EQ(LanguageIndex(), kLanguageRussian);
    EXPECT_TRUE(form.MenuItemLanguageRussianx->isChecked());
    EXPECT_TRUE(form.windowTitle().startsWith(QString::fromUtf8("Программа обновления")));
    EXPECT_EQ(form.PanelMenu->toolTip(),
              QString::fromUtf8("Выберите параметры в меню, после нажатия правой кнопки мыши"));

    // The close goes on and the user's file stays as it was.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(ReadSettings(), binary);
    EXPECT_EQ(boxes_.size(), 1u);
}

TEST_F(SettingsIoTest, OnASignalAFailedSaveGoesToStandardErrorAndTheWindowCloses) {
    TMainForm& form = MakeForm();
    form.show();
    const std::string path = UnwritablePath(folder_);
    SetSettingsFilePath(path);
    form.SetLanguage(kLanguageEnglish);
    CloseOnTerminationSignal(&form);
    testing::internal::CaptureStderr();
    ASSERT_EQ(::raise(SIGTERM), 0);
    WaitFor([&] { return !form.isVisible(); }, 10000);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.ClosingOnSignal());
    EXPECT_TRUE(boxes_.empty());
    EXPECT_NE(said.find("Unable to write to " + path), std::string::npos) << said;
}

TEST_F(SettingsIoTest, ASignalDismissesABoxThatIsUpAndTheWindowCloses) {
    TMainForm& form = MakeForm();
    form.show();
    SetSettingsFilePath(UnwritablePath(folder_));
    form.SetLanguage(kLanguageEnglish);
    CloseOnTerminationSignal(&form);
    SetBoxResponder(nullptr);  // a real box, waiting for a person
    QTimer::singleShot(50, [] { ::raise(SIGTERM); });
    // Should the signal leave the box up, the test still ends (and fails).
    QObject guard;
    QTimer::singleShot(10000, &guard, [] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            box->close();
        }
    });
    testing::internal::CaptureStderr();
    EXPECT_EQ(form.ShowBox(BoxKind::kWarning, "Write it anyway?"), BoxAnswer::kNo);
    WaitFor([&] { return !form.isVisible(); }, 10000);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(form.isVisible());
    EXPECT_NE(said.find("touchflash: Write it anyway?"), std::string::npos) << said;
    EXPECT_NE(said.find("Unable to write to "), std::string::npos) << said;
}
