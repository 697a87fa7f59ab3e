#pragma once
// TSplash: the start-up window, and with its Ok button shown the About box.
#include <QDialog>

class QLabel;
class QPushButton;

class TSplash : public QDialog {
    Q_OBJECT
public:
    explicit TSplash(QWidget* parent = nullptr);
    QLabel* Image1;
    QLabel* LMDLabelFill1;
    QLabel* LMDFill1;
    QPushButton* Button1;
    void Button1Click();
};
