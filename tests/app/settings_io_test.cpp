// Loading and saving the window's settings. This program's primary screen is
// 1280 x 1024 at (100, 50), so every check has to take the origin into account.
#include "app/settings_io.h"

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <csignal>
#include <sstream>

#include "app/signal_close.h"
#include "tests/app/form_fixture.h"

namespace {

// Opens and closes the window with chosen settings files and checks its placement, menu marks,
// language and the file written back. Placement is tried first on plain rectangles, then on real
// forms, with expected positions worked out from these two constants. Settings are loaded while
// MakeForm runs and saved by close(), so a test writes its file before the first and reads the
// result after the second. The last tests make loading or saving fail, or raise SIGTERM, and look
// for the message in boxes_ or on standard error.
const QRect kScreen(100, 50, 1280, 1024);
const QSize kWindow(604, 441);
// Centred: 100 + 640 - 302 and 50 + 512 - 220.
constexpr int kCentredLeft = 438;
constexpr int kCentredTop = 342;

// Splits at line feeds only: a carriage return stays at the end of its line, and a final line feed
// adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// A frame that does not lie wholly inside one screen's area is centred on the primary one. At top
// 600 a height of 441 ends at 1041, past 1040, so the window goes to 960 - 302 = 658 and 520 - 220
// = 300. Size is limited too: on the small screen 441 is cut to 364. That window is still centred,
// at 341 - 302 = 39, although the cut frame would have fitted at its stored 0, 0.
TEST(WindowPlacementTest, RestoredWindowsAgainstScreenLayouts) {
    const QSize minimum(604, 200);
    const QRect fullHd(0, 0, 1920, 1040);  // a panel of 40 at the bottom
    const QRect right(1920, 0, 1280, 1024);
    const QRect small(0, 0, 683, 364);  // 1366 x 768 at scale 2, with a panel
    struct Case {
        const char* what;
        std::vector<QRect> areas;  // the first is the primary screen's
        QRect stored;
        QRect expected;
    };
    const Case cases[] = {
        {"inside", {fullHd}, {100, 100, 604, 441}, {100, 100, 604, 441}},
        {"touching the edges", {fullHd}, {1316, 599, 604, 441}, {1316, 599, 604, 441}},
        {"one pixel under the panel", {fullHd}, {1316, 600, 604, 441}, {658, 300, 604, 441}},
        {"one pixel left of the screen", {fullHd}, {-1, 0, 604, 441}, {658, 300, 604, 441}},
        {"larger than it was", {fullHd}, {10, 10, 1000, 800}, {10, 10, 1000, 800}},
        {"on the second screen", {fullHd, right}, {2000, 500, 604, 441}, {2000, 500, 604, 441}},
        {"across both screens", {fullHd, right}, {1600, 100, 604, 441}, {658, 300, 604, 441}},
        {"on a screen gone since", {fullHd}, {2000, 500, 604, 441}, {658, 300, 604, 441}},
        {"too tall for a small screen", {small}, {0, 0, 604, 441}, {39, 0, 604, 364}},
        {"too large for the screen", {fullHd}, {0, 0, 2500, 1200}, {0, 0, 1920, 1040}},
        {"smaller than its parts need", {fullHd}, {100, 100, 300, 100}, {100, 100, 604, 200}},
        {"second screen primary, off the origin",
         {right, fullHd},
         {-700, 0, 604, 441},
         {2258, 292, 604, 441}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RestoredWindowFrame(c.stored, minimum, c.areas, c.areas.front()), c.expected);
    }
    // Odd sizes halve toward zero.
    EXPECT_EQ(CentredWindowPosition(QRect(0, 0, 800, 600), QSize(605, 441)), QPoint(98, 80));
}

using SettingsIoTest = FormTest;

// The positions expected from real forms rest on this geometry. If this test fails, look at the
// screen set-up before the placement code.
TEST_F(SettingsIoTest, TheTestScreenIsOffTheOrigin) {
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(PrimaryScreenGeometry(), kScreen);
}

TEST_F(SettingsIoTest, NoFileOpensCentredInRussianOnPageZeroAndSavesItsKeys) {
    TMainForm& form = MakeForm();
    EXPECT_EQ(form.frameGeometry().size(), kWindow);
    EXPECT_EQ(form.pos(), QPoint(kCentredLeft, kCentredTop));
    EXPECT_EQ(LanguageIndex(), kLanguageRussian);
    EXPECT_TRUE(form.MenuItemLanguageRussianx->isChecked());
    EXPECT_FALSE(form.MenuItemDebug->isChecked());
    EXPECT_FALSE(form.MenuItemLog->isChecked());
    EXPECT_EQ(form.PageControlMain->currentIndex(), 0);
    EXPECT_TRUE(boxes_.empty());

    // Position, log mark and language are moved away from their start values, so the saved file
    // shows the window's state at closing and not the defaults.
    form.move(200, 300);
    form.MenuItemLog->setChecked(true);
    form.SetLanguage(kLanguageEnglish);
    EXPECT_TRUE(form.close());
    // The whole file is compared, so the order of the keys counts as well as their values. MainTop
    // is the y of the move and comes before MainLeft.
    EXPECT_EQ(Lines(ReadSettings()),
              std::vector<std::string>({"[MainSettings]", "MainTop=300", "MainLeft=200",
                                        "ActivePage=0", "Lang=1", "Log=1", "Debug=0",
                                        "MainWidth=604", "MainHeight=441"}));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SettingsIoTest, StoredPositionsMustKeepTheWholeWindowOnTheScreen) {
    struct Case {
        const char* top;
        const char* left;
        QPoint expected;
    };
    // The allowed range is 50 to 633 for the top and 100 to 776 for the left, and each end is
    // tried together with the value one past it. One coordinate out of range centres both. Both
    // "0x64" and "$64" are read as hexadecimal 100, spaces around a number are ignored, and text
    // that is no number leads to the centre.
    const Case cases[] = {
        {"-1", "-1", QPoint(kCentredLeft, kCentredTop)},
        {"50", "100", QPoint(100, 50)},
        {"49", "100", QPoint(kCentredLeft, kCentredTop)},
        {"50", "99", QPoint(kCentredLeft, kCentredTop)},
        {"633", "776", QPoint(776, 633)},  // 50 + 1024 - 441, 100 + 1280 - 604
        {"634", "776", QPoint(kCentredLeft, kCentredTop)},
        {"633", "777", QPoint(kCentredLeft, kCentredTop)},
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
        EXPECT_EQ(form.size(), kWindow);
    }
}

// The window may be resized; the log takes the room, and the size comes back
// beside the position.
TEST_F(SettingsIoTest, AResizedWindowComesBackAtItsSizeWithTheLogTakingTheRoom) {
    TMainForm& form = MakeForm();
    form.show();
    QApplication::processEvents();
    // Sizes are taken after show() and a round of events, because the layout has given the parts
    // their real sizes only then.
    const QSize memo = form.Memo->size();
    const QSize toolBar = form.MainToolBar->size();
    form.resize(800, 600);
    QApplication::processEvents();
    // The window grew by 800 - 604 = 196 and 600 - 441 = 159, and the log must take all of it.
    EXPECT_EQ(form.Memo->size(), memo + QSize(196, 159));
    EXPECT_EQ(form.MainToolBar->height(), toolBar.height());
    EXPECT_EQ(form.StatusBar->height(), 19);
    // Never below what the parts need.
    form.resize(100, 100);
    QApplication::processEvents();
    EXPECT_EQ(form.width(), 604);
    EXPECT_GT(form.Memo->height(), 5 * form.Memo->fontMetrics().lineSpacing());
    form.resize(800, 600);
    // At (300, 200) a window of 800 x 600 ends at 1100 and 800, inside the screen's 1380 and 1074.
    // A position where it did not fit would come back centred instead.
    form.move(300, 200);
    EXPECT_TRUE(form.close());
    const std::vector<std::string> saved = Lines(ReadSettings());
    EXPECT_NE(std::find(saved.begin(), saved.end(), "MainWidth=800"), saved.end());
    EXPECT_NE(std::find(saved.begin(), saved.end(), "MainHeight=600"), saved.end());

    TMainForm& again = MakeForm();
    EXPECT_EQ(again.size(), QSize(800, 600));
    EXPECT_EQ(again.pos(), QPoint(300, 200));
}

TEST_F(SettingsIoTest, AStoredSizeTooLargeOrTooSmallIsFittedToTheScreen) {
    // 5000 x 3000 is cut to 1280 x 1024. That size fits only at the screen's own corner, so the
    // stored 110, 60 cannot be kept.
    WriteSettings("[MainSettings]\nMainTop=60\nMainLeft=110\nMainWidth=5000\nMainHeight=3000\n");
    TMainForm& large = MakeForm();
    EXPECT_EQ(large.frameGeometry(), kScreen);
    // Sizes that are too small, even negative, are raised to the minimum, and the window then fits
    // at its stored position, which is kept.
    WriteSettings("[MainSettings]\nMainTop=60\nMainLeft=110\nMainWidth=10\nMainHeight=-5\n");
    TMainForm& small = MakeForm();
    EXPECT_EQ(small.size(), small.minimumSize());
    EXPECT_EQ(small.pos(), QPoint(110, 60));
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
    // A number other than zero switches a mark on, so 5 counts as on, while words and empty values
    // leave it off. Only 1, also written 0x1, selects English; 2, -1 and text give Russian. The
    // window opens on page 0 whatever page is stored.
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
        // The language index is shared by the forms and outlives a case. Without this reset,
        // English left from an earlier row could pass for a value read from the file.
        SetLanguageIndex(kLanguageRussian);
        TMainForm& form = MakeForm();
        EXPECT_EQ(form.PageControlMain->currentIndex(), 0);
        EXPECT_EQ(form.MenuItemLog->isChecked(), c.logOn);
        EXPECT_EQ(form.MenuItemDebug->isChecked(), c.debugOn);
        // Debug mode shows both items, or neither.
        EXPECT_EQ(form.MenuItemDebug->isVisible(), c.debugOn);
        // Visibility follows debug mode and not the item's own mark: in the fourth row the log is
        // checked but its item stays hidden.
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
    // The section is found although it is written in lower case, and the spaces around the key and
    // value are dropped. The missing MainLeft does not cause the stored top to be ignored.
    EXPECT_EQ(form.y(), 200);
    EXPECT_EQ(LanguageIndex(), kLanguageEnglish);
    // The Debug=1 in this file belongs to [Other], so it must not switch on the window's debug
    // mode.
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
        // This has to stop the test: npos + 1 wraps to 0, and the following searches would start
        // again from the top of the file and no longer check the order.
        ASSERT_NE(at, std::string::npos) << saved;
        from = at + 1;
    }
    // The six keys are now in the program's own section.
    auto reread = std::make_unique<IniFile>(SettingsPath());
    EXPECT_EQ(reread->ReadInteger("MainSettings", "MainTop", -1), 200);
    EXPECT_EQ(reread->ReadInteger("MainSettings", "Lang", -1), 1);
    EXPECT_EQ(reread->ReadString("MainSettings", "Debug", "missing"), "0");
    // The key of the same name in another section keeps its 1, while the window's own Debug was
    // saved as 0.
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
    // UnwritablePath returns a value, so it can record a failure but not stop the test. Without
    // its blocking file the save could succeed, and the checks below would mislead.
    ASSERT_FALSE(HasFailure());
    // The path is changed after the form has loaded, so only the save at closing meets the
    // failure.
    SetSettingsFilePath(path);
    form.SetLanguage(kLanguageEnglish);
    EXPECT_TRUE(form.close());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "Unable to write to " + path);
    EXPECT_EQ(boxes_[0].caption, "Error");
    // The monitor timer must be off as well, which shows that the failed save did not cut the
    // shut-down short.
    EXPECT_FALSE(form.MonitorTimerOn());
}

TEST_F(SettingsIoTest, UnreadableFileStartsCentredInRussianAndIsLeftAlone) {
    // The length is given because a string built from the literal alone would end at the zero
    // byte.
    const std::string binary("[MainSettings]\nMainTop=60\0\1\2Lang=1\n", 34);
    WriteSettings(binary);
    // Starting from English makes the Russian found at the end a result of the start-up and not a
    // leftover.
    SetLanguageIndex(kLanguageEnglish);
    // The box is placed over the main window: it must already stand where it
    // will be seen, not at its design position (off a small screen).
    QPoint windowAtBox;
    // Takes the place of the fixture's responder, so it has to record the box itself. The box
    // comes up inside MakeForm, before the reference below is bound, so the window is reached
    // through MainForm().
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

// The handler stands before the window exists: a signal while the start-up's
// box about an unreadable file is up dismisses it, and the window is closed
// through the shut-down instead of being shown.
TEST_F(SettingsIoTest, ASignalDuringTheStartUpBoxDismissesItAndClosesTheWindow) {
    const std::string binary("[MainSettings]\nMainTop=60\0\1\2Lang=1\n", 34);
    WriteSettings(binary);
    QObject watcher;
    WatchTerminationSignals(&watcher);
    SetBoxResponder(nullptr);  // a real box, waiting for a person
    // MakeForm does not return while the box is up. The timer therefore fires in the box's own
    // event loop, and the signal arrives during the start-up.
    QTimer::singleShot(100, [] { ::raise(SIGTERM); });
    // Should the signal leave the box up, the test still ends (and fails).
    bool guardFired = false;
    // As the timer's context object, guard cancels the timer when the test ends. It is declared
    // after guardFired and destroyed before it, so the callback cannot touch a variable that is
    // gone.
    QObject guard;
    QTimer::singleShot(10000, &guard, [&guardFired] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            guardFired = true;
            box->close();
        }
    });
    // Capturing has to start before MakeForm, because the box is shown and dismissed inside that
    // call.
    testing::internal::CaptureStderr();
    TMainForm& form = MakeForm();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(guardFired);
    EXPECT_TRUE(form.ClosingOnSignal());
    EXPECT_FALSE(form.isVisible());
    // The signal has only marked the form as closing. The shut-down itself begins with the close()
    // below.
    EXPECT_FALSE(form.ShutDownBegun());
    // What the program's entry does then: the shut-down, never shown.
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(form.ShutDownBegun());
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(ReadSettings(), binary);
    // What the dismissed box said went to standard error.
    EXPECT_NE(said.find("touchflash: "), std::string::npos) << said;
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
    // No event loop is running when the signal is raised, so the window closes while WaitFor
    // processes events.
    WaitFor([&] { return !form.isVisible(); }, 10000);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.ClosingOnSignal());
    // On a signal the failed save must not open a box, which would hold up the closing until
    // somebody answered it.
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
    // The signal arrives in the box's event loop. A dismissed question counts as No, so nothing
    // goes ahead without a person's consent.
    EXPECT_EQ(form.ShowBox(BoxKind::kWarning, "Write it anyway?"), BoxAnswer::kNo);
    WaitFor([&] { return !form.isVisible(); }, 10000);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(form.isVisible());
    EXPECT_NE(said.find("touchflash: Write it anyway?"), std::string::npos) << said;
    // Two messages are expected: the text of the dismissed box, and then the save that failed
    // while the window was closing.
    EXPECT_NE(said.find("Unable to write to "), std::string::npos) << said;
}

// SIGHUP (the terminal the window was started from has closed) closes it as
// SIGTERM does: through the shut-down, its settings saved.
TEST_F(SettingsIoTest, AHangUpClosesTheWindowAsTerminationDoes) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        form_.reset();
        QFile::remove(QString::fromStdString(SettingsPath()));
        TMainForm& form = MakeForm();
        form.show();
        form.SetLanguage(kLanguageEnglish);
        CloseOnTerminationSignal(&form);
        ASSERT_EQ(::raise(signal), 0);
        WaitFor([&] { return !form.isVisible(); }, 10000);
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(form.ClosingOnSignal());
        EXPECT_TRUE(form.ShutDownBegun());
        EXPECT_TRUE(boxes_.empty());
        EXPECT_NE(ReadSettings().find("Lang=1"), std::string::npos) << ReadSettings();
    }
}

// A closed terminal often takes the reader of standard error with it (a pipe
// into `tee`): what the close says there then fails, and the program still
// closes instead of being ended by SIGPIPE.
TEST_F(SettingsIoTest, AHangUpClosesTheWindowWhenStandardErrorIsGone) {
    TMainForm& form = MakeForm();
    form.show();
    SetSettingsFilePath(UnwritablePath(folder_));  // the close has a failure to say
    CloseOnTerminationSignal(&form);
    int closedPipe[2];
    ASSERT_EQ(::pipe(closedPipe), 0);
    ::close(closedPipe[0]);
    const int keptError = ::dup(STDERR_FILENO);
    ::dup2(closedPipe[1], STDERR_FILENO);
    ::close(closedPipe[1]);
    ASSERT_EQ(::raise(SIGHUP), 0);
    WaitFor([&] { return !form.isVisible(); }, 10000);
    ::dup2(keptError, STDERR_FILENO);
    ::close(keptError);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.ShutDownBegun());
    EXPECT_TRUE(boxes_.empty());
}
