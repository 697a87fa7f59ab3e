#pragma once
// Tfilecommentform, "Add comments to ": the comment of one file of the new archive's
// selection, at most 254 characters. Esc presses "&Ok", its first cancel button.
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class Tfilecommentform : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxText = 254;
    static inline const QString kCaption = "Add comments to ";

    explicit Tfilecommentform(QWidget* parent = nullptr);

    QLabel* Label1;
    QPlainTextEdit* SRichEdit1;
    QPushButton* Ok;
    QPushButton* Cancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
};
