#pragma once
// Tfilecommentform, "Add comments to ": the comment of one file of the new archive's
// selection, at most 254 characters. Esc presses "&Ok", its first cancel button. The edit's
// popup holds a "Paste" item that is never enabled; the language chooser offers English and
// French.
#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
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
    QMenu* PopupMenu1;    // the edit's popup
    QAction* Paste1;      // "Paste" (Ctrl+V), disabled
    QComboBox* MultLang;  // "English" (the default) or "French"

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
};
