#pragma once
// Tfilterform: asks for a file mask and whether it stays ("Permanent").
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class Tfilterform : public QDialog {
    Q_OBJECT
public:
    explicit Tfilterform(QWidget* parent = nullptr);
    QLineEdit* Edit1;
    QCheckBox* Permanent;
    QPushButton* ok;
    QPushButton* cancel;
    void okClick();
};
