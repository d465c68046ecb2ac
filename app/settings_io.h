// Where the main window may stand on the screen, as the settings load checks
// it. Rectangles are the window's outer frame, origin included.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

// The window centred on `area`; every halving truncates toward zero.
QPoint CentredWindowPosition(const QRect& area, const QSize& window);

// Where a window stored as `stored` comes back: its size no smaller than
// `minimum`; where it was when it lies wholly inside one of `areas` (the
// screens' areas free of panels), else centred on `primaryArea`, made smaller
// where it does not fit there (never below `minimum`).
QRect RestoredWindowFrame(const QRect& stored, const QSize& minimum,
                          const std::vector<QRect>& areas, const QRect& primaryArea);

// The primary screen's full geometry (a stand-in when there is no screen).
QRect PrimaryScreenGeometry();
