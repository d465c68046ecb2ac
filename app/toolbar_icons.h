// The toolbar's pictures, drawn from shapes at whatever size is asked for, so
// they stay sharp at any scale; each has a light and a dark part, so it shows
// on light and dark themes alike.
#pragma once

#include <QIcon>

QIcon UpdateIcon();
QIcon ResetIcon();
QIcon MenuIcon();
