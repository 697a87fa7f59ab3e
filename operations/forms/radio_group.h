#pragma once
// A titled group of radio buttons chosen by index, as the forms use them ("Files", "Extract"):
// no item is chosen until one is set or clicked.
#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QString& title, const QStringList& items, QWidget* parent = nullptr);

    int ItemIndex() const;           // -1 when none is chosen
    void SetItemIndex(int index);    // -1 clears the choice; fires no Click
    QRadioButton* Item(int index) const { return buttons_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(buttons_.size()); }

signals:
    // The user chose an item (a click or a key).
    void Click(int index);

private:
    QButtonGroup* group_;
    std::vector<QRadioButton*> buttons_;
};
