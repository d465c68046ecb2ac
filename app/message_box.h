// The window side of the program's message boxes: caption by icon, Yes/No for
// questions and warnings, placement over the main window, and a seam through
// which tests answer boxes without a person.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>

// What a box would show; handed to the test responder instead of showing it.
struct BoxRequest {
    int32_t flags = 0;    // the caller's flags, with Yes/No and topmost added
    std::string caption;  // by the icon table, in the current language
    std::string text;     // the formatted message
    bool yesNo = false;   // Yes and No buttons, else OK alone
};

// With a responder set, boxes are not shown: the responder gets each request
// and returns the button identifier (1, 6 or 7). Empty puts the real boxes back.
void SetBoxResponder(std::function<int32_t(const BoxRequest&)> responder);

// The caption of a box with these flags, in the current language.
std::string BoxCaption(int32_t flags);

// Where a box of `boxSize` goes over a main window whose outer frame is
// `mainFrame`: centred, then 50 pixels lower. Every halving truncates toward
// zero. An empty `boxSize` (unknown) is taken as 400 x 400.
QPoint BoxPosition(const QRect& mainFrame, const QSize& boxSize);

// Windows message box flags that the program uses beside the icons.
inline constexpr int32_t kBoxButtonsYesNo = 4;
inline constexpr int32_t kBoxTopmost = 0x40000;
