// The program's one main window: every component with its name, the event
// handlers, and the window side of the shell (log, status, boxes, notices,
// progress, waits) that the rest of the program reaches through the
// WindowShell adapter (app/window_shell.h, made by MakeWindowShell).
#pragma once

#include <QMainWindow>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/click_gate.h"
#include "app/desktop_notice.h"
#include "app/guidance_hints.h"
#include "app/log_pane.h"
#include "app/notice_gauge.h"
#include "link/bridge_identity.h"
#include "ui/shell.h"

class QAction;
class QActionGroup;
class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QFrame;
class QLabel;
class QMenu;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QShortcut;
class QShowEvent;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class QTranslator;
class QWidget;

class TMainForm : public QMainWindow {
    Q_OBJECT

  public:
    // Builds the window with all its components and runs the start-up
    // routine (FormCreate) before returning, as the window's creation event.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Components (owned by their Qt parents) ----
    QToolBar* MainToolBar = nullptr;
    QToolButton* SpeedButtonUpdateDevice = nullptr;
    QToolButton* SpeedButtonReset = nullptr;
    QFrame* Bevel1 = nullptr;
    QToolButton* SpeedButtonLanguageMakerx = nullptr;
    QLabel* PanelMenu = nullptr;
    // At the toolbar's right end: opens PopupMenu as the menu key does.
    QToolButton* SpeedButtonMenu = nullptr;
    QProgressBar* CGaugeProgressProcent = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusPanel0 = nullptr;
    QFrame* MainPanel = nullptr;
    QTabWidget* PageControlMain = nullptr;
    QWidget* TabSheetMonitoring = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QTimer* TimerQORZUMEKTOUCHTest = nullptr;
    QTimer* TimerOnShow = nullptr;
    QTimer* UniversalTimer = nullptr;
    QTimer* TimerFlash = nullptr;
    QTimer* TimerCommon = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* MenuItemDebug = nullptr;
    QAction* MenuItemLog = nullptr;
    // The bridges to choose from (bridge_menu.cpp); its menu action, named
    // as the submenu, is shown only while more than one bridge is plugged.
    QMenu* MenuItemController = nullptr;
    // Opens the list of the last updates (update_history.cpp).
    QAction* MenuItemHistory = nullptr;
    QMenu* MenuItemLanguagex = nullptr;
    // The window's own items, after the translated ones: their captions
    // come from the texts (about_box.cpp).
    QAction* MenuItemAbout = nullptr;
    QAction* MenuItemLanguageRussianx = nullptr;
    QAction* MenuItemLanguageEnglishx = nullptr;
    // The menu key and Shift+F10 open PopupMenu as a right click does.
    QShortcut* MenuKeyShortcut = nullptr;
    QShortcut* ShiftF10Shortcut = nullptr;
    // F1 opens the user's documentation (user_guide.cpp).
    QShortcut* HelpShortcut = nullptr;

    // ---- Start-up and shut-down (startup.cpp) ----
    void FormCreate();
    // Runs the shut-down routine; the close is always allowed afterwards.
    bool FormCloseQuery();
    // True once the shut-down routine has begun.
    bool ShutDownBegun() const { return shutDownBegun_; }
    // A close request that waits for the running operation or exchange.
    bool ClosePending() const { return closePending_; }
    // SIGTERM, SIGINT or SIGHUP (signal_close_posix.cpp): closes as the close button does,
    // but no box waits for a person any more: an open dialog is dismissed and
    // every later box goes to standard error.
    void CloseOnSignal();
    bool ClosingOnSignal() const { return closingOnSignal_; }

    // ---- Debug mode and title (debug_mode.cpp, window_title.cpp) ----
    void ApplyDebugMode(bool show);
    void MenuItemDebugClick();
    void UpdateWindowTitle();
    // The program's name and version in the current language.
    std::string ProgramTitle() const;
    // The update's percent before the title; -1 puts the usual title back.
    void ShowProgressInTitle(int32_t percent);

    // ---- Language (language_switch.cpp) ----
    int32_t SetLanguage(int32_t code);
    void MenuItemLanguageRussianxClick();
    void MenuItemLanguageEnglishxClick();
    void SpeedButtonLanguageMakerxClick();

    // ---- The menu's own items and the About box (about_box.cpp) ----
    void UpdateMenuTexts();
    // Greyed while an update or a reset runs.
    void GateAboutItem();
    void MenuItemAboutClick();

    // ---- Keyboard and screen readers (accessibility.cpp) ----
    void OpenPopupMenuFromKeyboard();
    void SpeedButtonMenuClick();
    // The shortcut of each toolbar button after its hint, as "hint (Ctrl+U)".
    void ShowShortcutsInHints();
    // Accessible names and descriptions in the current language.
    void UpdateAccessibleTexts();
    // The status line's and the notice panel's names carry their text.
    void UpdateAccessibleLabelNames();

    // ---- The user's documentation (user_guide.cpp) ----
    // Opens the document, or logs that it could not.
    void OpenUserGuide();
    // What opens the document's path; true once it is opened. Tests put
    // their own in, so nothing is launched.
    using GuideOpener = std::function<bool(const QString& path)>;
    void SetGuideOpener(GuideOpener opener);

    // ---- Settings (settings_io.cpp) ----
    void LoadSettings();
    void SaveSettings();

    // ---- The choice among several bridges (bridge_menu.cpp) ----
    // As the menu is about to show: the submenu lists the plugged bridges,
    // or is hidden with one bridge or none.
    void FillBridgeMenu();
    // Makes the window use `bridge` (by its serial number, else its path);
    // nothing while an operation runs.
    void MenuItemBridgeClick(const BridgeIdentity& bridge);

    // ---- Update history (update_history.cpp) ----
    void MenuItemHistoryClick();

    // ---- A file given from outside (given_file.cpp) ----
    // Updates with `path` as a click that chose it would, at once or once the
    // controller is announced.
    // With `expectSha256` (64 hex digits) the file is refused unless it has
    // that SHA-256.
    void UpdateWithFile(const std::string& path, const std::string& expectSha256 = {});

    // ---- Toolbar buttons (button_clicks.cpp) ----
    void SpeedButtonUpdateDeviceClick();
    void SpeedButtonResetClick();
    // What tells the desktop that an update ended while the window was not
    // active; tests put their own in, so no bus is needed.
    void SetDesktopNotifier(DesktopNotifier notifier);

    // ---- Log, status, notices, progress ----
    LogPane& Log() { return *logPane_; }
    NoticeGauge& Notices() { return *noticeGauge_; }
    void MemoDblClick();
    // The pane's own menu at `pos` (the viewport's): Qt's Copy and Select
    // all, then Save log (log_menu.cpp). Qt-parented to the pane.
    QMenu* MakeLogMenu(const QPoint& pos);
    // Saves the pane's text as a UTF-8 file the user chooses; a failure to
    // write says so in a box.
    void SaveLog();
    void SetStatusLine(const std::string& text);
    QString StatusLine() const;

    // ---- Message boxes (message_box.cpp) ----
    BoxAnswer ShowBox(BoxKind kind, const std::string& text);

    // ---- Monitor timer (startup.cpp) ----
    // "On" is ignored once shut-down has begun: polling never starts again.
    void SetMonitorTimer(bool on);
    bool MonitorTimerOn() const;
    void TimerQORZUMEKTOUCHTestTimer();

    // Carries out a close that waited for the operation, asking first
    // whether to stop a running update.
    void CarryOutPendingClose();
    // The question whether to stop the running update, while it is up.
    QMessageBox* StopQuestion() const { return stopQuestion_; }

  protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildToolBar();
    void BuildStatusBar();
    void BuildPages();
    void BuildTimers();
    void BuildPopupMenu();
    void BuildKeyboardAccess();
    void BuildClickGate();
    // The update, with `givenFile` (empty: the user chooses one).
    void RunUpdateClick(const std::string& givenFile, const std::string& expectSha256 = {});
    // After the monitor's announcement, the log names the bridge in use when
    // more than one is plugged (monitor_tick.cpp).
    void NameBridgeInUse();
    // The update's end told to the desktop when the window is not active.
    void TellDesktopUpdateEnd(const std::string& message);
    void OfferGivenFile();
    void ConnectHandlers();
    void PanelMenuContextMenu(const QPoint& pos);
    void MemoContextMenu(const QPoint& pos);
    // With its first item the user can see selected (its submenu closed).
    void OpenPopupMenuAt(const QPoint& globalPos);
    // The menu button keeps to the toolbar's right end as the window resizes.
    void PlaceMenuButton();
    // The close question during an update (startup.cpp): opened without
    // waiting, so the update goes on below it; answered in its slot, or
    // taken away when the update ends first (the close then stands).
    void AskToStopUpdate();
    void AnswerStopQuestion(BoxAnswer answer);
    void WithdrawStopQuestion();

    std::unique_ptr<Shell> shell_;
    // Qt's Russian texts, installed while Russian is in force.
    QTranslator* qtTranslator_ = nullptr;
    // Qt-parented to the window.
    LogPane* logPane_ = nullptr;
    NoticeGauge* noticeGauge_ = nullptr;
    ClickGate* clickGate_ = nullptr;
    GuidanceHints hints_;
    // A given file waiting for the controller, and the SHA-256 it must have.
    std::string givenFile_;
    std::string givenSha256_;
    // The bridge items, one checked (Qt-parented to the submenu).
    QActionGroup* bridgeItems_ = nullptr;
    // The serial number the settings file held at start: a save clears it
    // once the choice went to a bridge that cannot be kept.
    std::string storedBridgeSerial_;

    QTimer* pendingCloseTimer_ = nullptr;
    bool closePending_ = false;
    bool shutDownBegun_ = false;
    bool closeAllowed_ = false;
    bool closingOnSignal_ = false;
    // A firmware update runs (from its click to its end).
    bool updateRunning_ = false;
    // A close during an update waits to ask whether to stop it.
    bool stopQuestionDue_ = false;
    // The percent the title shows, -1 for none.
    int32_t titlePercent_ = -1;
    GuideOpener guideOpener_;
    DesktopNotifier desktopNotifier_ = SendDesktopNotification;
    // The announcement after which the log last named the bridge in use.
    uint32_t bridgeNamedAt_ = 0;
    // Qt-parented to the window; deletes itself once answered.
    QMessageBox* stopQuestion_ = nullptr;
    // Set once the constructor has run to its end.
    bool created_ = false;
};

// The About box's text: the program's and Qt's versions, the HID library
// found and its version, the licence, the settings file in use.
std::string AboutText();

// The one main window while it exists, else nullptr.
TMainForm* MainForm();

// The window as the program's shell (WindowShell, app/window_shell.cpp).
std::unique_ptr<Shell> MakeWindowShell(TMainForm& form);
