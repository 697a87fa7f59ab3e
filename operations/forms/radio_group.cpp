/*
 * Builds one radio button per item. Each button's id in the button group is its index, so the
 * group's checked id serves directly as ItemIndex and its click id as Click's argument. With no
 * button checked at first, ItemIndex starts at -1.
 */
#include "operations/forms/radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), group_(new QButtonGroup(this))
{
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        button->setObjectName(objectName() + QString::number(i));
        group_->addButton(button, i);
        layout->addWidget(button);
        buttons_.push_back(button);
    }
    layout->addStretch(1);
    // Only a click emits idClicked, and setChecked does not, so SetItemIndex never fires Click.
    connect(group_, &QButtonGroup::idClicked, this, &TRadioGroup::Click);
}

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index)
{
    // Any index outside 0..Count()-1, not only -1, falls through to clearing every button.
    if (index >= 0 && index < Count()) {
        buttons_[static_cast<std::size_t>(index)]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: lift the rule to clear it.
    group_->setExclusive(false);
    for (QRadioButton* b : buttons_)
        b->setChecked(false);
    group_->setExclusive(true);
}
