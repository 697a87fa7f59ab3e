#pragma once
// Tfindfile, "Find file": asks for the files to look for in the archives found by the last
// archives dialog (a file specification list, words as the archive filter splits them).
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class Tfindfile : public QDialog {
    Q_OBJECT
public:
    explicit Tfindfile(QWidget* parent = nullptr);
    QLabel* Label1;
    QLineEdit* filetofind;
    QPushButton* ok;
    QPushButton* cancel;

protected:
    void showEvent(QShowEvent* event) override;  // FormShow: the focus goes into filetofind
};
