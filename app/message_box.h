// The window side of the program's message boxes: caption by icon, Yes/No for
// questions and warnings, placement over the main window, and a seam through
// which tests answer boxes without a person.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <string>

#include "ui/shell.h"

// What a box would show; handed to the test responder instead of showing it.
struct BoxRequest {
    BoxKind kind = BoxKind::kError;
    std::string caption;  // by the kind, in the current language
    std::string text;     // the formatted message
    bool yesNo = false;   // Yes and No buttons, else OK alone
};

// With a responder set, boxes are not shown: the responder gets each request
// and returns the button pressed. Empty puts the real boxes back.
void SetBoxResponder(std::function<BoxAnswer(const BoxRequest&)> responder);

class QMessageBox;
class QWidget;

// A question that waits for nobody: a Yes/No box over `owner` (window-modal,
// placed as every box, No its default and its Escape), opened and returned at
// once; `answered` gets the button pressed when it is. Always a real box, the
// responder aside: the program goes on while it is up, so a test answers it
// as a person would (its buttons, Enter, Escape). It deletes itself once
// answered or dismissed.
QMessageBox* OpenQuestionBox(QWidget* owner, BoxKind kind, const std::string& text,
                             std::function<void(BoxAnswer)> answered);

// The caption of a box of this kind, in the current language.
std::string BoxCaption(BoxKind kind);

// Where a box of `boxSize` goes over a main window whose outer frame is
// `mainFrame`: centred, then 50 pixels lower. Every halving truncates toward
// zero. An empty `boxSize` (unknown) is taken as 400 x 400.
QPoint BoxPosition(const QRect& mainFrame, const QSize& boxSize);
