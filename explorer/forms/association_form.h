#pragma once
#include <QDialog>

class QCheckBox;
class QPushButton;

// The association prompt "Association": Yes associates Parcelon with archive files, No does
// not; "Never display this message" stops the question at later starts.
class TAssociation : public QDialog {
  Q_OBJECT
 public:
  explicit TAssociation(QWidget* parent = nullptr);
  QPushButton* yes;
  QPushButton* no;
  QCheckBox* dispmsg;
};
