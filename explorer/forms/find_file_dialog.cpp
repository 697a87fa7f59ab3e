/*
 * Lays out the Find file dialog: "File (s) :" and the filetofind field in a group above a
 * right-aligned Ok and Cancel row, the whole fixed to its layout's size. Ok accepts and Cancel
 * rejects without looking at the text; the caller reads filetofind afterwards, and every show puts
 * the cursor in it.
 */
#include "explorer/forms/find_file_dialog.h"
#include "platform/desktop/help_file.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfindfile::Tfindfile(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
      Label1(new QLabel("File (s) :", this)),
      filetofind(new QLineEdit(this)),
      ok(new QPushButton("&Ok", this)),
      cancel(new QPushButton("Cancel", this))
{
    setObjectName("findfile");
    platform::SetHelpContext(this, 3);  // the explorer's section, which tells of Find file
    setWindowTitle("Find file");
    Label1->setObjectName("Label1");
    filetofind->setObjectName("filetofind");
    filetofind->setMinimumWidth(200);
    ok->setObjectName("ok");
    ok->setDefault(true);
    cancel->setObjectName("cancel");
    cancel->setAutoDefault(false);

    auto* group = new QGroupBox(this);
    group->setObjectName("GroupBox1");
    auto* row = new QHBoxLayout(group);
    row->addWidget(Label1);
    row->addWidget(filetofind, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // no resizing

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfindfile::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus is set after the base showEvent and on every show, so a reused dialog also opens ready
    // for typing.
    filetofind->setFocus();
}
