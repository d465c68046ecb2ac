// A one-line label that stays cheap at the monitor's rhythm. The status
// line changes five times a second (its dots) and cycles through a few
// lines: its size does not follow its text, so the bar never measures the
// text again, and the lines it showed lately are kept laid out, so a repaint
// only draws their glyphs.
#pragma once

#include <QLabel>
#include <QStaticText>
#include <QString>
#include <list>

class StatusLabel : public QLabel {
  public:
    explicit StatusLabel(QWidget* parent);

    // One line of the font high, as wide as the bar makes it: the bar gives
    // the label its whole width, and the window's own minimum width is set
    // from the widest line it shows.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // `line` laid out in the label's font, from the lines kept.
    const QStaticText& LaidOut(const QString& line);

    std::list<QStaticText> laidOut_;  // the latest first
};
