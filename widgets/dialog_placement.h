// Where the window's dialogs stand when they open: over the middle of the
// main window, and never larger than the available area of its screen nor
// partly outside it, at any scale (a file dialog at a scale of 2 on a small
// screen would otherwise reach above its top).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// The top-left corner that puts a window of outer size `dialogSize` over the
// middle of the outer rectangle `mainFrame`; halves round toward zero.
QPoint CenteredOver(const QRect& mainFrame, const QSize& dialogSize);

// The outer rectangle `frame` no larger than `area` and moved the least that
// puts it inside `area`.
QRect FittedInto(const QRect& frame, const QRect& area);

// When `dialog` is first shown, once its size is known: centred over
// `mainWindow`, then fitted into the available area of the main window's
// screen (without a main window: centred in its own screen's). Afterwards
// the user may move it freely. The dialog owns what this installs.
void PlaceOnFirstShow(QWidget* dialog, QWidget* mainWindow);
