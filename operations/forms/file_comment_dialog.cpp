/*
 * Builds the modal comment dialog: a plain-text edit capped at kMaxText characters, a language
 * chooser, and Ok and Cancel buttons that end it with platform::mrOk or platform::mrCancel. A bare
 * Escape is turned into a click on Ok, so it ends with mrOk. Closing the window goes through
 * reject and ends with mrCancel. Right-clicking the edit shows the dialog's own popup instead of
 * the standard one.
 */
#include "operations/forms/file_comment_dialog.h"

#include "operations/forms/text_limit.h"
#include "platform/core/ui_service.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfilecommentform::Tfilecommentform(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      Label1(new QLabel("Comments", this)),
      SRichEdit1(new QPlainTextEdit(this)),
      Ok(new QPushButton("&Ok", this)),
      Cancel(new QPushButton("&Cancel", this)),
      PopupMenu1(new QMenu(this)),
      MultLang(new QComboBox(this))
{
    setObjectName("filecommentform");
    setWindowTitle(kCaption);
    setModal(true);
    QFont face("Arial");
    face.setPixelSize(13);
    setFont(face);
    resize(360, 200);
    Label1->setObjectName("Label1");
    Label1->setBuddy(SRichEdit1);
    SRichEdit1->setObjectName("SRichEdit1");
    // Tab moves focus to the next control instead of typing a tab into the comment.
    SRichEdit1->setTabChangesFocus(true);
    LimitPlainText(SRichEdit1, kMaxText);
    SRichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1->setObjectName("PopupMenu1");
    Paste1 = PopupMenu1->addAction("Paste");
    Paste1->setObjectName("Paste1");
    Paste1->setShortcut(QKeySequence("Ctrl+V"));
    Paste1->setEnabled(false);
    // The requested point is in viewport coordinates, so it is mapped from the viewport to put the
    // popup under the cursor.
    connect(SRichEdit1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->exec(SRichEdit1->viewport()->mapToGlobal(at)); });
    MultLang->setObjectName("MultLang");
    MultLang->addItems({"English", "French"});
    MultLang->setCurrentIndex(0);
    Ok->setObjectName("Ok");
    Ok->setDefault(true);
    Cancel->setObjectName("Cancel");
    Cancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(SRichEdit1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(MultLang);
    buttons->addStretch();
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    connect(Ok, &QPushButton::clicked, this, [this] { done(platform::mrOk); });
    connect(Cancel, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
}

void Tfilecommentform::keyPressEvent(QKeyEvent* event)
{
    // Only Escape with no modifier is caught; every other key keeps QDialog's handling.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Ok->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Any rejection, such as the title bar's close button, ends with mrCancel rather than QDialog's
// own Rejected code.
void Tfilecommentform::reject() { done(platform::mrCancel); }
