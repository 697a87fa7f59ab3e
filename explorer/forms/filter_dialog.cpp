/*
 * Lays out the Filter dialog: a group with the "Filter :" label, the mask field and the Permanent
 * box, above a right-aligned Ok and Cancel row. Ok goes through okClick, which fills an empty mask
 * before accepting; Cancel rejects, and the caller reads Edit1 and Permanent afterwards.
 */
#include "explorer/forms/filter_dialog.h"
#include "platform/desktop/help_file.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfilterform::Tfilterform(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      Edit1(new QLineEdit("Edit1", this)),
      Permanent(new QCheckBox("Permanent", this)),
      ok(new QPushButton("&Ok", this)),
      cancel(new QPushButton("Cancel", this))
{
    setObjectName("filterform");
    platform::SetHelpContext(this, 3);  // the explorer's section, which tells of the filters
    setWindowTitle("Filter");
    resize(279, 130);
    // The field starts with the text "Edit1" until the caller sets it; Permanent starts checked.
    Edit1->setObjectName("Edit1");
    Permanent->setObjectName("Permanent");
    Permanent->setChecked(true);
    Permanent->setLayoutDirection(Qt::RightToLeft);  // text on the left of the box
    ok->setObjectName("ok");
    ok->setDefault(true);
    cancel->setObjectName("cancel");
    // With autoDefault on, Cancel would become the default while focused, so Enter there would
    // cancel instead of pressing Ok.
    cancel->setAutoDefault(false);

    auto* group = new QGroupBox(this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel("Filter :", group));
    row->addWidget(Edit1, 1);
    row->addWidget(Permanent);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &Tfilterform::okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfilterform::okClick()
{
    // An empty mask becomes *.*, so an accepted dialog never hands back an empty filter.
    if (Edit1->text().isEmpty())
        Edit1->setText("*.*");
    accept();
}
