#include "operations/forms/status_form.h"

#include <QApplication>

#include "operations/forms/ellipsis_panel.h"
#include "operations/core/wait_cursor.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>


QPointer<TStatusform> Statusform;

namespace {
const char* const kBackground = "background-color: rgb(252, 244, 201); color: black;";
}

TStatusform::TStatusform(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Progressbar(new QProgressBar(this)),
      Abort1(new QPushButton(tr("&Abort"), this)),
      Zip(new TEllipsisPanel(this)),
      Label1(new TEllipsisPanel(this))
{
    setObjectName("Statusform");
    setWindowTitle("Creating new file");
    setStyleSheet(QString("TStatusform, TEllipsisPanel { %1 }").arg(kBackground));
    QFont face("Arial");
    face.setPixelSize(14);
    setFont(face);
    resize(397, 147);

    Progressbar->setObjectName("Progressbar");
    Progressbar->setRange(0, 100);
    Progressbar->setValue(0);
    Abort1->setObjectName("Abort1");
    Abort1->setDefault(true);
    Abort1->setAutoDefault(true);
    Zip->setObjectName("Zip");
    Zip->SetIsPath(true);
    Label1->setObjectName("Label1");
    Label1->SetAutoHint(false);
    Label1->SetShowHint(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Zip);
    layout->addWidget(Label1);
    layout->addWidget(Progressbar);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Abort1);
    buttons->addStretch();
    layout->addLayout(buttons);

    connect(Abort1, &QPushButton::clicked, this, &TStatusform::Abort1Click);
}

void TStatusform::FormShow()
{
    setWindowTitle(Creating ? "Creating new file" : "Extracting...");
    Abort1->setText(tr("&Abort"));
}

void TStatusform::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TStatusform::RequestCancel()
{
    // Asking twice is the same as asking once: the controllers' cancels only set flags.
    cancelRequested_ = true;
    const auto& cancel = Creating ? OnCancelJob : OnCancelExtraction;
    if (cancel)
        cancel();
}

void TStatusform::Abort1Click()
{
    RequestCancel();
    // The run keeps the thread; let the window repaint and further keys arrive once.
    QCoreApplication::processEvents();
}

void TStatusform::keyPressEvent(QKeyEvent* event)
{
    // Esc reaches the Abort button (the window's cancel button) instead of closing the window.
    if (event->key() == Qt::Key_Escape) {
        Abort1->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TStatusform::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !event->isAutoRepeat())
        RequestCancel();
    QDialog::keyReleaseEvent(event);
}

void TStatusform::closeEvent(QCloseEvent* event)
{
    // Only the controller ends the run; closing the window is asking to abort.
    event->ignore();
    RequestCancel();
}

void TStatusform::reject() { RequestCancel(); }

TStatusform* CreateStatusform(bool creating, const QString& archive, const QString& firstEntry, bool hidden)
{
    FreeStatusform();
    // A program without windows (a command-line driver) runs without one.
    if (!HasWindows())
        return nullptr;
    // A run started from a modal dialog (Extract, New archive) would find its Abort button
    // blocked by that dialog's modality: the window belongs to the dialog instead.
    Statusform = new TStatusform(QApplication::activeModalWidget());
    Statusform->Creating = creating;
    Statusform->Zip->SetCaption(archive);
    Statusform->Label1->SetCaption(firstEntry);
    if (!hidden) {
        Statusform->show();
        QCoreApplication::processEvents();
    }
    return Statusform;
}

