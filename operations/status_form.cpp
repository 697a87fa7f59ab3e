#include "operations/status_form.h"

#include <QApplication>

#include "operations/ellipsis_panel.h"
#include "operations/wait_cursor.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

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

void FreeStatusform()
{
    if (Statusform) {
        Statusform->hide();
        delete Statusform.data();
    }
}

void StatusEntry(const QString& entry)
{
    if (Statusform) {
        Statusform->Label1->SetCaption(entry);
        Statusform->Progressbar->setValue(0);
    }
}

void StatusPercent(int percent)
{
    if (Statusform)
        Statusform->Progressbar->setValue(qBound(0, percent, 100));
}

void StatusEntryAt(const QString& entry, int percent)
{
    if (Statusform) {
        Statusform->Label1->SetCaption(entry);
        Statusform->Progressbar->setValue(qBound(0, percent, 100));
    }
}

void HideStatusform()
{
    if (Statusform)
        Statusform->hide();
}

void ShowStatusform()
{
    if (Statusform)
        Statusform->show();
}

namespace {
constexpr long long kDrawInterval = 50;    // ms between two drawings of the window
constexpr long long kEventsInterval = 30;  // ms between two rounds of pending events

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

void TStatusPace::Start()
{
    entry_.clear();
    percent_ = 0;
    entryChanged_ = percentChanged_ = false;
    lastDrawn_ = lastEvents_ = -1;
}

void TStatusPace::Entry(const std::string& entry)
{
    entry_ = entry;
    percent_ = 0;
    entryChanged_ = percentChanged_ = true;
}

void TStatusPace::Percent(int percent)
{
    if (percent == percent_ && !percentChanged_)
        return;
    percent_ = percent;
    percentChanged_ = true;
}

void TStatusPace::Tick()
{
    const long long now = NowMs();
    if (Statusform && (entryChanged_ || percentChanged_) && (lastDrawn_ < 0 || now - lastDrawn_ >= kDrawInterval)) {
        if (entryChanged_)
            StatusEntry(QString::fromStdString(entry_));
        StatusPercent(percent_);
        entryChanged_ = percentChanged_ = false;
        Statusform->repaint();
        lastDrawn_ = now;
    }
    if (lastEvents_ < 0 || now - lastEvents_ >= kEventsInterval) {
        lastEvents_ = now;
        QCoreApplication::processEvents();
    }
}
