// The notice panel (PanelMenu) and the progress gauge over it: notices steady
// or flashing, taken away by a scheduled callback, and the gauge of an update.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QTimer;
class QWidget;

class NoticeGauge : public QObject {
  public:
    struct Parts {
        QWidget* menuButton;    // the gauge reaches up to it, at the toolbar's end
        QLabel* panel;          // the notice panel
        QProgressBar* gauge;    // over the panel
        QTimer* flashTimer;     // TimerFlash
        QTimer* callbackTimer;  // UniversalTimer
    };
    // `setStatusLine` shows the gauge's caption; `panelTextChanged` runs
    // whenever the panel's text changes (its accessible name follows it);
    // `percentShown` gets the gauge's whole percent as it changes, -1 when
    // the gauge is hidden (the title follows it).
    NoticeGauge(const Parts& parts, std::function<void(const std::string&)> setStatusLine,
                std::function<void()> panelTextChanged,
                std::function<void(int32_t percent)> percentShown, QObject* parent);

    // One callback slot: a new callback replaces the old one; a null callback
    // or a zero interval stops the timer.
    void ScheduleCallback(std::function<void()> callback, uint32_t intervalMs);
    void ShowText(int32_t hideAfterMs, int32_t flashPeriodMs, const std::string& text);
    void Hide();

    void StartProgress(int32_t maximum, const std::string& caption);
    void StepProgress(int32_t step);
    void HideGauge();

  private:
    void RunCallback();
    void Flash();
    void ReportPercent();

    Parts parts_;
    std::function<void(const std::string&)> setStatusLine_;
    std::function<void()> panelTextChanged_;
    std::function<void(int32_t percent)> percentShown_;
    std::function<void()> callbackSlot_;
    std::string progressCaption_;
    int64_t progressTotal_ = 0;
};
