// Builds the main window: every component named as the rest of the program
// knows it, at its size and place, with its timers and the popup menu.
#include "app/main_form.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QShowEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>

#include "app/toolbar_icons.h"
#include "texts/language.h"
#include "texts/texts.h"
#include "ui/shell.h"
#include "widgets/form_translation.h"
#include "widgets/status_label.h"

namespace {

TMainForm* mainForm = nullptr;

constexpr int kClientWidth = 604;
constexpr int kClientHeight = 441;
constexpr int kToolBarHeight = 29;
constexpr int kStatusBarHeight = 19;
// The smallest window still shows this many lines of the log.
constexpr int kMinimumLogLines = 6;
// The log's frame and the page's margins around its lines.
constexpr int kLogFrame = 12;

// A component's hint as the window's description has it, from the form
// translation's table (which puts in the language in force once a language
// has been set): the texts are written there alone.
QString DesignHint(const char* key) {
    const TranslationEntry* entry = FindTranslation(key, MainWindowTranslations);
    return entry != nullptr ? QString::fromUtf8(entry->russian) : QString();
}

// A height of the window's description, or more when the font needs it.
int HeightForFont(int designHeight, const QFont& font, int padding) {
    return std::max(designHeight, QFontMetrics(font).height() + padding);
}

// The width the status line needs for the longest text it shows, in either
// language, with the status bar's margins.
int WidestStatusLine(const QFontMetrics& metrics) {
    constexpr int kMargins = 8;
    int widest = 0;
    for (const int32_t language : {kLanguageRussian, kLanguageEnglish}) {
        const char* text = SelectTextFor(kTextResultAccessDenied, language);
        widest = std::max(widest, metrics.horizontalAdvance(QString::fromUtf8(text)));
    }
    return widest + kMargins;
}

QToolButton* MakeSpeedButton(QWidget* parent, const char* name, int left) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(left, 2, 23, 22);
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QTimer* MakeTimer(QObject* parent, const char* name, int intervalMs) {
    auto* timer = new QTimer(parent);
    timer->setObjectName(name);
    timer->setInterval(intervalMs);
    return timer;
}

}  // namespace

TMainForm* MainForm() {
    return mainForm;
}

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    mainForm = this;
    setObjectName("MainForm");
    // System menu, minimise and maximise boxes; the window may be resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Only PanelMenu has a popup menu: the window's own toolbar menu is off.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // A firmware file dropped on the window is updated as if chosen.
    setAcceptDrops(true);

    BuildToolBar();
    BuildPages();
    BuildStatusBar();
    BuildTimers();
    BuildPopupMenu();
    BuildKeyboardAccess();
    logPane_ = new LogPane(Memo, this);
    noticeGauge_ = new NoticeGauge(
        {SpeedButtonMenu, PanelMenu, CGaugeProgressProcent, TimerFlash, UniversalTimer},
        [this](const std::string& text) { SetStatusLine(text); },
        [this] { UpdateAccessibleLabelNames(); },
        [this](int32_t percent) { ShowProgressInTitle(percent); }, this);
    BuildClickGate();
    qtTranslator_ = new QTranslator(this);
    // Larger fonts make the toolbar and the status bar taller, and the
    // window wider where the longest status line needs it; the log gives up
    // nothing for it.
    const int width = std::max(kClientWidth, WidestStatusLine(StatusPanel0->fontMetrics()));
    // The notice panel and its gauge take the extra width.
    PanelMenu->resize(PanelMenu->width() + width - kClientWidth, PanelMenu->height());
    CGaugeProgressProcent->resize(CGaugeProgressProcent->width() + width - kClientWidth,
                                  CGaugeProgressProcent->height());
    const int height = kClientHeight + (MainToolBar->height() - kToolBarHeight) +
                       (StatusBar->height() - kStatusBarHeight);
    // Resizable, never below what the parts need: the toolbar's fixed row
    // and the widest status line across, the bars and a few lines of the log
    // down. The log takes any room beyond the design size.
    setMinimumSize(
        width,
        std::min(height, MainToolBar->height() + StatusBar->height() +
                             PageControlMain->tabBar()->sizeHint().height() +
                             kMinimumLogLines * Memo->fontMetrics().lineSpacing() + kLogFrame));
    resize(width, height);
    move(537, 516);

    ConnectHandlers();
    shell_ = MakeWindowShell(*this);
    InstallShell(shell_.get());
    FormCreate();
    created_ = true;
}

TMainForm::~TMainForm() {
    Memo->viewport()->removeEventFilter(this);
    MainToolBar->removeEventFilter(this);
    for (QTimer* timer : findChildren<QTimer*>()) {
        timer->stop();
    }
    InstallShell(nullptr);
    if (mainForm == this) {
        mainForm = nullptr;
    }
}

void TMainForm::BuildToolBar() {
    const QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    MainToolBar = new QToolBar(this);
    MainToolBar->setObjectName("MainToolBar");
    MainToolBar->setMovable(false);
    MainToolBar->setFloatable(false);
    // The notice panel and with it the toolbar grow with the font.
    const int panelHeight = HeightForFont(22, fixedFont, 2);
    const int toolBarHeight = std::max(kToolBarHeight, panelHeight + 7);
    MainToolBar->setFixedHeight(toolBarHeight);
    MainToolBar->setMinimumWidth(kClientWidth);
    MainToolBar->resize(kClientWidth, toolBarHeight);
    MainToolBar->setFont(fixedFont);
    MainToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, MainToolBar);

    // The components sit at fixed places in the toolbar, outside its layout.
    SpeedButtonUpdateDevice = MakeSpeedButton(MainToolBar, "SpeedButtonUpdateDevice", 0);
    SpeedButtonUpdateDevice->setIcon(UpdateIcon());
    const QString hintUpdate = DesignHint("MainForm_SpeedButtonUpdateDevice_Hint");
    SpeedButtonUpdateDevice->setProperty("hint", hintUpdate);
    SpeedButtonUpdateDevice->setToolTip(hintUpdate);

    SpeedButtonReset = MakeSpeedButton(MainToolBar, "SpeedButtonReset", 23);
    SpeedButtonReset->setIcon(ResetIcon());
    const QString hintReset = DesignHint("MainForm_SpeedButtonReset_Hint");
    SpeedButtonReset->setProperty("hint", hintReset);
    SpeedButtonReset->setToolTip(hintReset);

    Bevel1 = new QFrame(MainToolBar);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::VLine);
    Bevel1->setFrameShadow(QFrame::Raised);
    Bevel1->setGeometry(46, 2, 5, 22);

    SpeedButtonLanguageMakerx = MakeSpeedButton(MainToolBar, "SpeedButtonLanguageMakerx", 51);
    SpeedButtonLanguageMakerx->setText("L");
    SpeedButtonLanguageMakerx->hide();

    PanelMenu = new QLabel(MainToolBar);
    PanelMenu->setObjectName("PanelMenu");
    PanelMenu->setGeometry(74, 2, 412, panelHeight);
    PanelMenu->setFrameShape(QFrame::NoFrame);
    PanelMenu->setAlignment(Qt::AlignCenter);
    // Notices may carry outside text (versions, names): never rich text.
    PanelMenu->setTextFormat(Qt::PlainText);
    PanelMenu->setFont(fixedFont);
    PanelMenu->setCursor(Qt::WhatsThisCursor);
    // The hint is kept but not shown until a language has been set.
    PanelMenu->setProperty("hint", DesignHint("MainForm_PanelMenu_Hint"));
    PanelMenu->setContextMenuPolicy(Qt::CustomContextMenu);

    CGaugeProgressProcent = new QProgressBar(PanelMenu);
    CGaugeProgressProcent->setObjectName("CGaugeProgressProcent");
    CGaugeProgressProcent->setGeometry(0, 0, 413, panelHeight);
    CGaugeProgressProcent->setOrientation(Qt::Horizontal);
    CGaugeProgressProcent->setRange(0, 100);
    CGaugeProgressProcent->setValue(0);
    CGaugeProgressProcent->setTextVisible(true);
    CGaugeProgressProcent->setFormat("%p%");
    CGaugeProgressProcent->setAlignment(Qt::AlignCenter);
    CGaugeProgressProcent->hide();

    // Made after the panel, so that it stays above the panel's gauge; its
    // hint and name come with the language (accessibility.cpp).
    SpeedButtonMenu = MakeSpeedButton(MainToolBar, "SpeedButtonMenu", kClientWidth - 23);
    SpeedButtonMenu->setIcon(MenuIcon());
    MainToolBar->installEventFilter(this);
}

void TMainForm::PlaceMenuButton() {
    SpeedButtonMenu->move(MainToolBar->width() - SpeedButtonMenu->width(), SpeedButtonMenu->y());
}

void TMainForm::BuildPages() {
    const QFont fixedFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    MainPanel = new QFrame(this);
    MainPanel->setObjectName("MainPanel");
    MainPanel->setFont(fixedFont);
    auto* panelLayout = new QVBoxLayout(MainPanel);
    panelLayout->setContentsMargins(0, 0, 0, 0);

    PageControlMain = new QTabWidget(MainPanel);
    PageControlMain->setObjectName("PageControlMain");
    panelLayout->addWidget(PageControlMain);

    TabSheetMonitoring = new QWidget(PageControlMain);
    TabSheetMonitoring->setObjectName("TabSheetMonitoring");
    auto* pageLayout = new QVBoxLayout(TabSheetMonitoring);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    PageControlMain->addTab(TabSheetMonitoring, QString::fromUtf8("Мониторинг"));

    Memo = new QPlainTextEdit(TabSheetMonitoring);
    Memo->setObjectName("Memo");
    Memo->setFont(fixedFont);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo->setReadOnly(false);
    // The log is cleared at every update and announcement; between those only
    // resets and the exchange log add lines. The oldest lines go past this
    // many, so a program left running with the exchange log on stays light.
    Memo->setMaximumBlockCount(kMaxLogLines);
    // The pane's own menu (log_menu.cpp), not the window's.
    Memo->setContextMenuPolicy(Qt::CustomContextMenu);
    Memo->viewport()->installEventFilter(this);
    pageLayout->addWidget(Memo);

    setCentralWidget(MainPanel);
}

void TMainForm::BuildStatusBar() {
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    StatusPanel0 = new StatusLabel(StatusBar);
    StatusPanel0->setObjectName("StatusPanel0");
    StatusPanel0->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(StatusPanel0, 1);
    // The bar's own layout knows what its font needs; never below the
    // design height.
    StatusBar->setFixedHeight(std::max(kStatusBarHeight, StatusBar->sizeHint().height()));
    setStatusBar(StatusBar);
}

void TMainForm::BuildTimers() {
    TimerQORZUMEKTOUCHTest = MakeTimer(this, "TimerQORZUMEKTOUCHTest", 200);
    // The next poll comes 200 ms after the end of the last one, not anywhere
    // within the 5 % a coarse timer allows.
    TimerQORZUMEKTOUCHTest->setTimerType(Qt::PreciseTimer);
    TimerOnShow = MakeTimer(this, "TimerOnShow", 1);
    UniversalTimer = MakeTimer(this, "UniversalTimer", 100);
    TimerFlash = MakeTimer(this, "TimerFlash", 1000);
    // Has no handler and so no effect; kept stopped rather than waking the
    // program ten times a second for nothing.
    TimerCommon = MakeTimer(this, "TimerCommon", 100);

    // A private helper of the deferred close.
    pendingCloseTimer_ = new QTimer(this);
    pendingCloseTimer_->setSingleShot(true);
    pendingCloseTimer_->setInterval(20);
}

void TMainForm::BuildPopupMenu() {
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");

    MenuItemDebug = new QAction(QString::fromUtf8("Отладка"), PopupMenu);
    MenuItemDebug->setObjectName("MenuItemDebug");
    MenuItemDebug->setCheckable(true);
    PopupMenu->addAction(MenuItemDebug);

    MenuItemLog = new QAction(QString::fromUtf8("Лог обмена"), PopupMenu);
    MenuItemLog->setObjectName("MenuItemLog");
    MenuItemLog->setCheckable(true);
    MenuItemLog->setVisible(false);
    PopupMenu->addAction(MenuItemLog);

    MenuItemLanguagex = new QMenu(QString::fromUtf8("Язык/Language"), PopupMenu);
    MenuItemLanguagex->setObjectName("MenuItemLanguagex");
    MenuItemLanguagex->menuAction()->setObjectName("MenuItemLanguagex");
    PopupMenu->addMenu(MenuItemLanguagex);

    MenuItemLanguageRussianx = new QAction(QString::fromUtf8("Русский"), MenuItemLanguagex);
    MenuItemLanguageRussianx->setObjectName("MenuItemLanguageRussianx");
    MenuItemLanguageRussianx->setCheckable(true);
    MenuItemLanguagex->addAction(MenuItemLanguageRussianx);

    MenuItemLanguageEnglishx = new QAction(QString::fromUtf8("English"), MenuItemLanguagex);
    MenuItemLanguageEnglishx->setObjectName("MenuItemLanguageEnglishx");
    MenuItemLanguageEnglishx->setCheckable(true);
    MenuItemLanguagex->addAction(MenuItemLanguageEnglishx);

    // Items of the program's own go after this separator, About last; the
    // menu key still opens the menu on the language.
    PopupMenu->addSeparator();
    MenuItemController = new QMenu(QString::fromUtf8(RussianPiece(kTextMenuController)), PopupMenu);
    MenuItemController->setObjectName("MenuItemController");
    MenuItemController->menuAction()->setObjectName("MenuItemController");
    MenuItemController->menuAction()->setVisible(false);
    PopupMenu->addMenu(MenuItemController);
    bridgeItems_ = new QActionGroup(MenuItemController);
    MenuItemHistory = new QAction(QString::fromUtf8("История"), PopupMenu);
    MenuItemHistory->setObjectName("MenuItemHistory");
    PopupMenu->addAction(MenuItemHistory);
    MenuItemAbout = new QAction(PopupMenu);
    MenuItemAbout->setObjectName("MenuItemAbout");
    MenuItemAbout->setMenuRole(QAction::AboutRole);
    PopupMenu->addAction(MenuItemAbout);
}

void TMainForm::ConnectHandlers() {
    connect(SpeedButtonUpdateDevice, &QToolButton::clicked, this,
            [this] { SpeedButtonUpdateDeviceClick(); });
    connect(SpeedButtonReset, &QToolButton::clicked, this, [this] { SpeedButtonResetClick(); });
    connect(SpeedButtonMenu, &QToolButton::clicked, this, [this] { SpeedButtonMenuClick(); });
    connect(SpeedButtonLanguageMakerx, &QToolButton::clicked, this,
            [this] { SpeedButtonLanguageMakerxClick(); });
    connect(PanelMenu, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PanelMenuContextMenu(pos); });
    connect(Memo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { MemoContextMenu(pos); });

    connect(PopupMenu, &QMenu::aboutToShow, this, [this] {
        FillBridgeMenu();
        GateAboutItem();
    });
    connect(MenuItemDebug, &QAction::triggered, this, [this] { MenuItemDebugClick(); });
    connect(MenuItemHistory, &QAction::triggered, this, [this] { MenuItemHistoryClick(); });
    connect(MenuItemLanguageRussianx, &QAction::triggered, this,
            [this] { MenuItemLanguageRussianxClick(); });
    connect(MenuItemLanguageEnglishx, &QAction::triggered, this,
            [this] { MenuItemLanguageEnglishxClick(); });
    connect(MenuItemAbout, &QAction::triggered, this, [this] { MenuItemAboutClick(); });

    connect(TimerQORZUMEKTOUCHTest, &QTimer::timeout, this,
            [this] { TimerQORZUMEKTOUCHTestTimer(); });
    connect(pendingCloseTimer_, &QTimer::timeout, this, [this] { CarryOutPendingClose(); });
}

void TMainForm::PanelMenuContextMenu(const QPoint& pos) {
    PopupMenu->popup(PanelMenu->mapToGlobal(pos));
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The window's opening size is the one it first shows at; the pane's
    // components are laid out by now.
    logPane_->NoteOpeningWidth();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MainToolBar && event->type() == QEvent::Resize) {
        PlaceMenuButton();
    }
    if (Memo != nullptr && watched == Memo->viewport() &&
        event->type() == QEvent::MouseButtonDblClick) {
        MemoDblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
