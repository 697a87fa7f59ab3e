/*
 * A modal password prompt, TForm8, with a masked edit capped at kMaxPassword characters. Ask shows
 * it through the UI service and returns the typed text, or nothing when it is not accepted.
 * AskForm8Password answers nothing at once when the program has no windows. Form8 hands out one
 * instance, built on first use and never deleted, so the last text typed stays in the edit unless
 * Ask is told to clear it.
 */
#include "operations/forms/password_form.h"
#include "operations/core/wait_cursor.h"

#include "platform/core/ui_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm8::TForm8(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      LMDSimpleLabel1(new QLabel("To extract this file you need a password", this)),
      Pwd(new QLineEdit(this)),
      Add(new QPushButton("&Ok", this)),
      Cancel(new QPushButton("Cancel", this))
{
    setObjectName("Form8");
    setWindowTitle("Password");
    setModal(true);
    QFont face("Arial");
    face.setPixelSize(13);
    setFont(face);
    resize(371, 112);

    LMDSimpleLabel1->setObjectName("LMDSimpleLabel1");
    Pwd->setObjectName("Pwd");
    Pwd->setEchoMode(QLineEdit::Password);
    Pwd->setMaxLength(kMaxPassword);
    // Keep the password out of input-method history and accessibility text.
    Pwd->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    Add->setObjectName("Add");
    // Enter answers OK wherever the focus is, as the form's default button.
    Add->setAutoDefault(false);
    Add->setDefault(true);
    Cancel->setObjectName("Cancel");
    Cancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LMDSimpleLabel1);
    layout->addWidget(Pwd);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Add);
    buttons->addWidget(Cancel);
    layout->addLayout(buttons);
    // Focus given to the dialog goes to the password edit.
    setFocusProxy(Pwd);

    connect(Add, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<QString> TForm8::Ask(bool clear)
{
    if (clear)
        Pwd->clear();
    Pwd->setFocus();
    const int result = platform::Ui().ExecDialog(*this);
    // Either result counts as OK, QDialog::Accepted from accept() or the UI service's mrOk;
    // anything else is a cancel.
    if (result != QDialog::Accepted && result != platform::mrOk)
        return std::nullopt;
    // The length is capped once more here, so the answer never exceeds kMaxPassword characters.
    return Pwd->text().left(kMaxPassword);
}

std::optional<QString> AskForm8Password(bool clear)
{
    if (!HasWindows())
        return std::nullopt;
    return Form8().Ask(clear);
}

TForm8& Form8()
{
    // Built on the first call, not at start-up, and never freed, so the same dialog and its text
    // are reused for the whole run.
    static TForm8* form = new TForm8;
    return *form;
}
