#pragma once
// Controls the archive forms build alike, named as the forms name them so that scripts and
// tests find them: a check box, a radio group numbered from 0, and the "How to" page that the
// New archive form and the favourite's property sheet share.
#include <QString>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

QCheckBox* NamedCheck(QWidget* parent, const char* name, const QString& caption, bool checked = false);

// A titled box with one radio button per item (objectName: the box's name and the index);
// `group` numbers them from 0. No item is chosen.
QGroupBox* NamedRadios(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                       QButtonGroup*& group);

// Chooses the item; an index the group does not have leaves none chosen.
void ChooseRadio(QButtonGroup* group, int index);

// The "How to" page: compression rate, what to include, password, and the floppy options that
// stay off here.
struct THowToControls {
    QLabel* Label5 = nullptr;
    QSlider* Compression = nullptr;
    QLabel* Label7 = nullptr;  // shows the compression rate
    QCheckBox* IFld = nullptr;
    QCheckBox* Ifldr = nullptr;
    QCheckBox* RFLD = nullptr;
    QCheckBox* Hidden = nullptr;
    QCheckBox* move = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* pwd = nullptr;
    QCheckBox* Multidisk = nullptr;
    QCheckBox* Erase = nullptr;
};

// Builds the page's controls and layout into `page`, nothing checked, the rate at 6.
void BuildHowToPage(QWidget* page, THowToControls& c);
