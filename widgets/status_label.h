// A one-line label whose size does not follow its text: the line that
// changes at the monitor's rhythm (its dots) then costs a repaint of its own
// and not a fresh measuring of the text by the bar's layout each time.
#pragma once

#include <QLabel>

class StatusLabel : public QLabel {
  public:
    explicit StatusLabel(QWidget* parent);

    // One line of the font high, as wide as the bar makes it: the bar gives
    // the label its whole width, and the window's own minimum width is set
    // from the widest line it shows.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
