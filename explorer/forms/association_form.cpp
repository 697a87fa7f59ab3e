/*
 * Builds the association prompt as a vertical layout: the question label, the "Never display this
 * message" box, then a right-aligned row holding Yes and No. Yes ends the dialog with
 * platform::mrOk and No with platform::mrCancel, so the caller reads the answer from exec's result
 * and the box's state from dispmsg.
 */
#include "explorer/forms/association_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/core/ui_service.h"

TAssociation::TAssociation(QWidget* parent) : QDialog(parent) {
  setObjectName("Association");
  setWindowTitle("Association");
  auto* layout = new QVBoxLayout(this);
  auto* text = new QLabel(
      "For full access to Parcelon and Parcelpeek's shell\r\nParcelon must be associated with archive files.\r\n"
      "\r\nAssociate Parcelon with archive files ?",
      this);
  text->setObjectName("Label1");
  layout->addWidget(text);
  dispmsg = new QCheckBox("Never display this message", this);
  dispmsg->setObjectName("dispmsg");
  layout->addWidget(dispmsg);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  yes = new QPushButton("&Yes", this);
  yes->setObjectName("yes");
  // Being the default button, Yes is what Enter presses.
  yes->setDefault(true);
  no = new QPushButton("&No", this);
  no->setObjectName("no");
  buttons->addWidget(yes);
  buttons->addWidget(no);
  layout->addLayout(buttons);
  connect(yes, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
  connect(no, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
  yes->setFocus();
}
