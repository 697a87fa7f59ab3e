#pragma once
// TForm8: the password prompt the controllers show when an entry needs a password they do
// not have. The text is masked, at most 80 characters, and never logged.
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm8 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxPassword = 80;
    explicit TForm8(QWidget* parent = nullptr);

    QLabel* LMDSimpleLabel1;
    QLineEdit* Pwd;
    QPushButton* Add;
    QPushButton* Cancel;

    // Shows the form modally through the UI service. With `clear` the edit starts empty; else
    // it keeps the text last typed (the zip library's question during a job). Nothing when
    // cancelled.
    std::optional<QString> Ask(bool clear);
};

// The program's single password form, made at start-up and living as long as the program.
TForm8& Form8();
// The prompt shown and its answer; a program without windows (a command-line driver) has no
// one to ask, and the answer is Cancel.
std::optional<QString> AskForm8Password(bool clear);
