#pragma once
// TForm4, "Add comments to": a ZIP archive's comment as a web address (Url) and a free text into
// which at most 254 characters are typed (a stored text is shown whole). The callers split the stored comment into the two fields before the
// dialog is shown and join them after OK (archive_comment.h); Esc answers OK, as Enter does,
// and only Cancel leaves the archive alone.
#include <QDialog>
#include <QStringList>

#include "operations/core/word_parser.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

class TForm4 : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxText = 254;
    static inline const QString kCaption = "Add comments to";

    explicit TForm4(QWidget* parent = nullptr);

    QLabel* Label2;
    QLineEdit* Url;
    QPlainTextEdit* SRichEdit1;
    QPushButton* ok;
    QPushButton* Button1;
    QMenu* PopupMenu1;
    QAction* Copy1;
    QAction* LoadURL1;
    QMenu* PopupMenu2;
    QAction* Copy2;
    TFParse FParse1;

    // The memo's lines, in order (what the callers join).
    QStringList Lines() const;
    // Puts a text into the memo whole, with its line breaks; typing may then add at most kMaxText
    // characters to it.
    void ShowText(const QString& text);

    void okClick();
    void Button1Click();
    void PopupMenu1Popup();
    void Copy1Click();
    void LoadURL1Click();
    void PopupMenu2Popup();
    void Copy2Click();
    // The close box: Cancel, with the memo left as it is.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// Parcelon's single comment dialog, made on first use and kept until the program ends.
TForm4& Form4();
