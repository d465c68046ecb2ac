// A group box holding one column of radio buttons, one per item, at most one
// of them selected: the window's radio group kind.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QRadioButton;
class QVBoxLayout;

class RadioGroup : public QGroupBox {
    Q_OBJECT

  public:
    explicit RadioGroup(QWidget* parent = nullptr);

    // Replaces the buttons; the selected index stays where it was, limited
    // to the new number of buttons.
    void SetItems(const QStringList& items);
    QStringList Items() const;
    int Count() const;

    // The selected button's index, or -1 when none is selected.
    int ItemIndex() const;
    // Selects button `index`, limited to -1 (none) ... Count() - 1.
    void SetItemIndex(int index);

  private:
    QVBoxLayout* layout_;
    QList<QRadioButton*> buttons_;
};
