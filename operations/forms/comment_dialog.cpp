/*
 * Builds the comment dialog: an underlined blue address line above a plain-text memo, OK and
 * Cancel buttons, and a context menu for each field. Callers fill it through ShowText and Url, run
 * it, then read Url and Lines(). OK and Esc end it with mrOk, Cancel empties the memo and ends
 * with mrCancel, and the close box ends with mrCancel but leaves the memo as it is. The address
 * field's menu pastes only clipboard text that names an address, and it opens the first web
 * address in the field, as a double-click does. The memo's menu pastes only text that names none.
 */
#include "operations/forms/comment_dialog.h"

#include "operations/forms/text_limit.h"
#include "operations/core/word_parser_configs.h"
#include "platform/desktop/launcher.h"
#include "platform/core/ui_service.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <optional>

namespace {

bool NamesAnAddress(const QString& text)
{
    const QString upper = text.toUpper();
    return upper.contains("HTTP") || upper.contains("FTP");
}

// The clipboard's text, or nothing when it holds none.
std::optional<QString> ClipboardText()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

}  // namespace

TForm4::TForm4(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Label2(new QLabel("Url", this)),
      Url(new QLineEdit(this)),
      SRichEdit1(new QPlainTextEdit(this)),
      ok(new QPushButton("&Ok", this)),
      Button1(new QPushButton("Cancel", this)),
      PopupMenu1(new QMenu(this)),
      PopupMenu2(new QMenu(this))
{
    setObjectName("Form4");
    setWindowTitle(kCaption);
    setModal(true);
    QFont face("Arial");
    face.setPixelSize(13);
    setFont(face);
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    setPalette(black);
    resize(349, 186);

    Label2->setObjectName("Label2");
    Url->setObjectName("Url");
    QFont link("MS Sans Serif");
    link.setPixelSize(13);
    link.setUnderline(true);
    Url->setFont(link);
    Url->setStyleSheet("color: blue;");
    Url->setContextMenuPolicy(Qt::CustomContextMenu);
    // Lets eventFilter see double-clicks on the address field, so a double-click opens the
    // address.
    Url->installEventFilter(this);
    Label2->setBuddy(Url);
    SRichEdit1->setObjectName("SRichEdit1");
    SRichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Tab leaves the memo instead of inserting a tab character, so keyboard users can reach the
    // buttons.
    SRichEdit1->setTabChangesFocus(true);
    ok->setObjectName("ok");
    ok->setDefault(true);
    Button1->setObjectName("Button1");
    // OK is the only default button, so Enter anywhere outside the memo answers OK.
    Button1->setAutoDefault(false);

    PopupMenu1->setObjectName("PopupMenu1");
    Copy1 = PopupMenu1->addAction("Paste", this, &TForm4::Copy1Click);
    Copy1->setObjectName("Copy1");
    Copy1->setShortcut(QKeySequence("Ctrl+V"));
    // Both items start disabled; PopupMenu1Popup enables them, judged by the clipboard and the
    // field, each time the menu opens.
    Copy1->setEnabled(false);
    PopupMenu1->addSeparator();
    LoadURL1 = PopupMenu1->addAction("Load URL", this, &TForm4::LoadURL1Click);
    LoadURL1->setObjectName("LoadURL1");
    LoadURL1->setEnabled(false);
    PopupMenu2->setObjectName("PopupMenu2");
    Copy2 = PopupMenu2->addAction("Paste", this, &TForm4::Copy2Click);
    Copy2->setObjectName("Copy2");
    Copy2->setShortcut(QKeySequence("Ctrl+V"));
    Copy2->setEnabled(false);

    // One parser serves every LoadURL1Click; SetText restarts it on the field's current text.
    ConfigureForCommentAddress(FParse1);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Label2);
    top->addWidget(Url, 1);
    layout->addLayout(top);
    layout->addWidget(SRichEdit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &TForm4::okClick);
    connect(Button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    // Caps typing at 254 characters; ShowText raises the cap by the length of a stored text.
    LimitPlainText(SRichEdit1, kMaxText);
    connect(Url, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu1Popup();
        PopupMenu1->exec(Url->mapToGlobal(at));
    });
    connect(SRichEdit1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        PopupMenu2Popup();
        PopupMenu2->exec(SRichEdit1->viewport()->mapToGlobal(at));
    });
}

// A document always has at least one block, so an empty memo reads as one empty line; it is turned
// into no lines. Example: "a\nb" gives ["a","b"], and "" gives [].
QStringList TForm4::Lines() const
{
    QStringList lines;
    for (QTextBlock block = SRichEdit1->document()->begin(); block.isValid(); block = block.next())
        lines << block.text();
    if (lines.size() == 1 && lines.front().isEmpty())
        lines.clear();
    return lines;
}

void TForm4::ShowText(const QString& text)
{
    // Example: a stored text of 300 characters sets the cap to 554, so the user can still type 254
    // more.
    SetPlainTextLimit(SRichEdit1, kMaxText + int(text.size()));
    SRichEdit1->setPlainText(text);
}

void TForm4::okClick() { done(platform::mrOk); }

void TForm4::Button1Click()
{
    // Cancel empties the memo before answering, unlike the close box.
    SRichEdit1->clear();
    done(platform::mrCancel);
}

void TForm4::reject()
{
    // The close box answers Cancel, leaving the memo as it is.
    done(platform::mrCancel);
}

void TForm4::keyPressEvent(QKeyEvent* event)
{
    // Esc presses OK: the dialog's first cancel button is its OK button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() runs okClick exactly as a mouse press would; Esc with any modifier falls through
        // to QDialog.
        ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Url && event->type() == QEvent::MouseButtonDblClick) {
        LoadURL1Click();
        // Returning true consumes the double-click, so the line edit does not also select a word.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TForm4::PopupMenu1Popup()
{
    // Paste is enabled only for clipboard text naming an address; Load URL is enabled when that
    // paste is possible or the field already names one.
    if (const auto text = ClipboardText())
        Copy1->setEnabled(NamesAnAddress(*text));
    if (Copy1->isEnabled() || NamesAnAddress(Url->text()))
        LoadURL1->setEnabled(true);
}

void TForm4::Copy1Click()
{
    // Replaces the whole address field, not just the selection.
    if (const auto text = ClipboardText())
        Url->setText(*text);
}

void TForm4::LoadURL1Click()
{
    // The first word that is a web address: words that merely contain "http" or "ftp" (a local
    // file named so, another scheme) are passed over, so nothing but a web page is ever opened.
    FParse1.SetText(Url->text().toStdString());  // not a path
    // An empty word ends the scan, so an empty field opens nothing.
    for (std::string word = FParse1.GetNextWord(); !word.empty(); word = FParse1.GetNextWord()) {
        const QString candidate = QString::fromStdString(word);
        if (NamesAnAddress(candidate) && platform::IsWebAddress(candidate)) {
            platform::Launch().OpenUrl(candidate);
            return;
        }
    }
}

void TForm4::PopupMenu2Popup()
{
    if (const auto text = ClipboardText())
        Copy2->setEnabled(!NamesAnAddress(*text));
}

void TForm4::Copy2Click()
{
    const auto text = ClipboardText();
    if (!text)
        return;
    // Selects the caret's whole line and replaces it with the clipboard text; on an empty line
    // this is a plain insert, and multi-line clipboard text becomes several lines.
    QTextCursor cursor = SRichEdit1->textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(*text);
    SRichEdit1->setTextCursor(cursor);
}

TForm4& Form4()
{
    // Made on first call without a parent and never deleted, so it keeps its fields between uses.
    static TForm4* form = new TForm4;
    return *form;
}
