/*
 * Builds the controls the archive forms share. Each control takes its objectName from the name the
 * caller passes and is parented to the given widget, so Qt frees it with that widget. NamedRadios
 * hands its QButtonGroup back through the reference argument. ChooseRadio later uses that group to
 * pick an item or clear it by index. BuildHowToPage fills a THowToControls with the page's widgets
 * and lays them out in one grid.
 */
#include "operations/forms/form_widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

QCheckBox* NamedCheck(QWidget* parent, const char* name, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

QGroupBox* NamedRadios(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                       QButtonGroup*& group)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    // The group is a child of the box, so it goes when the box goes. Each button's id equals its
    // index: item 2 of a group named "Mode" gets id 2 and the objectName "Mode2".
    group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], box);
        button->setObjectName(QString(name) + QString::number(i));
        group->addButton(button, i);
        layout->addWidget(button);
    }
    return box;
}

void ChooseRadio(QButtonGroup* group, int index)
{
    // button() answers null for an id the group lacks, such as -1, and that case falls through to
    // clearing.
    if (QAbstractButton* button = group->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = group->checkedButton()) {
        // An exclusive group keeps one button on: lift that for a moment to clear it.
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

void BuildHowToPage(QWidget* page, THowToControls& c)
{
    c.Label5 = new QLabel("Compression rate :", page);
    c.Label5->setObjectName("Label5");
    c.Compression = new QSlider(Qt::Horizontal, page);
    c.Compression->setObjectName("Compression");
    // With a page step of 1, PageUp and PageDown move one rate at a time, just as the arrow keys
    // do. Label7 starts as "6" to match the value set here, and the connection below keeps it in
    // step.
    c.Compression->setRange(0, 9);
    c.Compression->setTickPosition(QSlider::TicksBelow);
    c.Compression->setTickInterval(1);
    c.Compression->setPageStep(1);
    c.Compression->setValue(6);
    c.Label7 = new QLabel("6", page);
    c.Label7->setObjectName("Label7");
    QLabel* rate = c.Label7;
    // The label is the connection's context object, so the connection ends when the label is
    // destroyed.
    QObject::connect(c.Compression, &QSlider::valueChanged, rate, [rate](int v) { rate->setText(QString::number(v)); });
    c.IFld = NamedCheck(page, "IFld", "Include full name");
    c.Ifldr = NamedCheck(page, "Ifldr", "Include folder");
    c.RFLD = NamedCheck(page, "RFLD", "Recurse folder");
    c.Hidden = NamedCheck(page, "Hidden", "Include hidden files");
    c.move = NamedCheck(page, "move", "move files");
    c.Label8 = new QLabel("Password", page);
    c.Label8->setObjectName("Label8");
    c.pwd = new QLineEdit(page);
    c.pwd->setObjectName("pwd");
    c.pwd->setMaxLength(80);
    c.pwd->setEchoMode(QLineEdit::Password);
    c.pwd->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    c.Label8->setBuddy(c.pwd);
    // Spanning floppies is not possible here: both stay off.
    c.Multidisk = NamedCheck(page, "Multidisk", "Multidisk");
    c.Multidisk->setEnabled(false);
    c.Erase = NamedCheck(page, "Erase", "Erase disk ");
    c.Erase->setEnabled(false);

    auto* grid = new QGridLayout(page);
    grid->addWidget(c.Label5, 0, 0);
    grid->addWidget(c.Compression, 0, 1);
    grid->addWidget(c.Label7, 0, 2);
    // Row 0 holds the rate, rows 1 to 5 the five check boxes, row 6 the password, row 7 Multidisk
    // and row 8 Erase. The stretch on row 9 keeps everything packed at the top.
    int row = 1;
    for (QCheckBox* box : {c.IFld, c.Ifldr, c.RFLD, c.Hidden, c.move})
        grid->addWidget(box, row++, 0, 1, 3);
    grid->addWidget(c.Label8, row, 0);
    grid->addWidget(c.pwd, row++, 1, 1, 2);
    grid->addWidget(c.Multidisk, row++, 0, 1, 3);
    grid->addWidget(c.Erase, row++, 0, 1, 3);
    grid->setRowStretch(row, 1);
}
