// The program's one main window: every component with its name, the event
// handlers, and the window side of the shell (log, status, boxes, notices,
// progress, waits) that the rest of the program reaches through the
// WindowShell adapter (app/window_shell.h, made by MakeWindowShell).
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/shell.h"

class QAction;
class QCloseEvent;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QShortcut;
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
    // Opens the list of the last updates (update_history.cpp).
    QAction* MenuItemHistory = nullptr;
    QMenu* MenuItemLanguagex = nullptr;
    QAction* MenuItemLanguageRussianx = nullptr;
    QAction* MenuItemLanguageEnglishx = nullptr;
    // The menu key and Shift+F10 open PopupMenu as a right click does.
    QShortcut* MenuKeyShortcut = nullptr;
    QShortcut* ShiftF10Shortcut = nullptr;

    // ---- Start-up and shut-down (startup.cpp) ----
    void FormCreate();
    // Runs the shut-down routine; the close is always allowed afterwards.
    bool FormCloseQuery();
    // True once the shut-down routine has begun.
    bool ShutDownBegun() const { return shutDownBegun_; }
    // A close request that waits for the running operation or exchange.
    bool ClosePending() const { return closePending_; }
    // SIGTERM or SIGINT (signal_close.cpp): closes as the close button does,
    // but no box waits for a person any more: an open dialog is dismissed and
    // every later box goes to standard error.
    void CloseOnSignal();
    bool ClosingOnSignal() const { return closingOnSignal_; }

    // ---- Debug mode and title (debug_mode.cpp, window_title.cpp) ----
    void ApplyDebugMode(bool show);
    void MenuItemDebugClick();
    void UpdateWindowTitle();

    // ---- Language (language_switch.cpp) ----
    int32_t SetLanguage(int32_t code);
    void MenuItemLanguageRussianxClick();
    void MenuItemLanguageEnglishxClick();
    void SpeedButtonLanguageMakerxClick();

    // ---- Keyboard and screen readers (accessibility.cpp) ----
    void OpenPopupMenuFromKeyboard();
    // The shortcut of each toolbar button after its hint, as "hint (Ctrl+U)".
    void ShowShortcutsInHints();
    // Accessible names and descriptions in the current language.
    void UpdateAccessibleTexts();
    // The status line's and the notice panel's names carry their text.
    void UpdateAccessibleLabelNames();

    // ---- Settings (settings_io.cpp) ----
    void LoadSettings();
    void SaveSettings();

    // ---- Update history (update_history.cpp) ----
    void MenuItemHistoryClick();

    // ---- Toolbar buttons (button_clicks.cpp) ----
    void SpeedButtonUpdateDeviceClick();
    void SpeedButtonResetClick();

    // ---- Log, status, notices, progress (feedback.cpp) ----
    // Lines reach the log pane in batches, at most one a repaint period.
    void AppendLogLine(const std::string& line);
    // Puts the lines still waiting for the next batch into the log pane now.
    void FlushLogLines();
    void ClearLogLines();
    void MemoDblClick();
    void SetStatusLine(const std::string& text);
    QString StatusLine() const;
    void ScheduleCallback(std::function<void()> callback, uint32_t intervalMs);
    void UniversalTimerTimer();
    void ShowNoticeText(int32_t hideAfterMs, int32_t flashPeriodMs, const std::string& text);
    void HideNotice();
    void TimerFlashTimer();
    void ProgressStartText(int32_t maximum, const std::string& caption);
    void ProgressStepBy(int32_t step);
    void ProgressHideGauge();

    // ---- Message boxes (message_box.cpp) ----
    BoxAnswer ShowBox(BoxKind kind, const std::string& text);

    // ---- Monitor timer (startup.cpp) ----
    // "On" is ignored once shut-down has begun: polling never starts again.
    void SetMonitorTimer(bool on);
    bool MonitorTimerOn() const;
    void TimerQORZUMEKTOUCHTestTimer();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class PendingClick { None, Update, Reset };

    void BuildToolBar();
    void BuildStatusBar();
    void BuildPages();
    void BuildTimers();
    void BuildPopupMenu();
    void BuildKeyboardAccess();
    void ConnectHandlers();
    void PanelMenuContextMenu(const QPoint& pos);

    bool LinkOrPollRunning() const;
    void RunOrDeferClick(PendingClick click);
    void RunPendingClick();
    void CarryOutPendingClose();

    std::unique_ptr<Shell> shell_;
    // Qt's Russian texts, installed while Russian is in force.
    QTranslator* qtTranslator_ = nullptr;

    std::function<void()> callbackSlot_;
    QStringList pendingLogLines_;
    QTimer* logFlushTimer_ = nullptr;
    QElapsedTimer logFlushClock_;
    std::string progressCaption_;
    int64_t progressTotal_ = 0;

    PendingClick pendingClick_ = PendingClick::None;
    QTimer* pendingClickTimer_ = nullptr;
    QTimer* pendingCloseTimer_ = nullptr;
    bool closePending_ = false;
    bool shutDownBegun_ = false;
    bool closeAllowed_ = false;
    bool closingOnSignal_ = false;
};

// The one main window while it exists, else nullptr.
TMainForm* MainForm();

// The window as the program's shell (WindowShell, app/window_shell.cpp).
std::unique_ptr<Shell> MakeWindowShell(TMainForm& form);
// Lines the activity log keeps; older ones are dropped (about ten full
// updates' worth of exchange-log lines).
inline constexpr int kMaxLogLines = 5000;
// The log pane takes new lines at most once in this time (about 30 times a
// second), however fast they come.
inline constexpr int kLogRepaintPeriodMs = 33;
