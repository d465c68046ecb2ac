/*
 * Keeps a column of radio buttons whose checked states are the only record of the selection, so
 * rebuilding the column has to carry the index across.
 */
#include "settings/radio_group.h"

#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), layout_(new QVBoxLayout(this)) {}

void RadioGroup::SetItems(const QStringList& items) {
    const int selected = ItemIndex();
    for (QRadioButton* button : buttons_) {
        layout_->removeWidget(button);
        delete button;  // a child of this group: deleting it also takes it off the group
    }
    buttons_.clear();
    for (const QString& item : items) {
        auto* button = new QRadioButton(item, this);
        layout_->addWidget(button);
        buttons_.append(button);
    }
    // With index 3 and two new items the clamp selects 1; with none selected, -1 stays none.
    SetItemIndex(selected);
}

QStringList RadioGroup::Items() const {
    QStringList items;
    for (const QRadioButton* button : buttons_) {
        items.append(button->text());
    }
    return items;
}

int RadioGroup::Count() const {
    return static_cast<int>(buttons_.size());
}

int RadioGroup::ItemIndex() const {
    for (int i = 0; i < Count(); ++i) {
        if (buttons_[i]->isChecked()) {
            return i;
        }
    }
    return -1;
}

void RadioGroup::SetItemIndex(int index) {
    // With no buttons Count() - 1 is -1, so the bounds stay ordered and the result is none.
    index = std::clamp(index, -1, Count() - 1);
    for (int i = 0; i < Count(); ++i) {
        QRadioButton* button = buttons_[i];
        // Auto-exclusive buttons refuse to be cleared; lift that for a moment.
        button->setAutoExclusive(false);
        // While exclusivity is off, checking a button leaves its siblings alone; each is cleared
        // in its own turn.
        button->setChecked(i == index);
        button->setAutoExclusive(true);
    }
}
