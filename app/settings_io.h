// Where the main window may stand on the screen, as the settings load checks
// it. `screen` is the primary screen's full geometry, origin included; sizes
// are the window's outer size. Every halving truncates toward zero.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The window centred on `screen`.
QPoint CentredWindowPosition(const QRect& screen, const QSize& window);
// `storedTop` when the title bar is on the screen and at least half the
// window's height is, else the centred top.
int CheckedWindowTop(int storedTop, const QRect& screen, const QSize& window);
// `storedLeft` when at least half the window's width is on the screen, else
// the centred left.
int CheckedWindowLeft(int storedLeft, const QRect& screen, const QSize& window);
// The primary screen's full geometry (a stand-in when there is no screen).
QRect PrimaryScreenGeometry();
