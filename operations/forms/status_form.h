#pragma once
// TStatusform: the progress window of an extraction or job run, with Abort (also Esc and
// Enter). The global Statusform refers to the window of the run under way and is empty
// otherwise: freeing the window clears it.
#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

#include "operations/core/run_windows.h"
#include "operations/core/status_pace.h"

class QProgressBar;
class QPushButton;
class TEllipsisPanel;

class TStatusform : public QDialog {
    Q_OBJECT
public:
    explicit TStatusform(QWidget* parent = nullptr);

    QProgressBar* Progressbar;
    QPushButton* Abort1;
    TEllipsisPanel* Zip;
    TEllipsisPanel* Label1;
    // True when the window serves a job run, false for an extraction; set before showing.
    bool Creating = false;
    // What Abort and Esc ask for: the job's or the extraction's cancel, by Creating.
    std::function<void()> OnCancelJob;
    std::function<void()> OnCancelExtraction;
    // Set by Abort or Esc; runs that have no controller hook poll it.
    bool CancelRequested() const { return cancelRequested_; }

    void FormShow();
    void Abort1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void RequestCancel();
    bool cancelRequested_ = false;
};

extern QPointer<TStatusform> Statusform;

// Creates the run's window into Statusform: the archive path shown, the entry label set to
// `firstEntry`; shown unless `hidden` (silent or quiet runs). None in a program without windows.
// FreeStatusform, StatusEntry, StatusPercent, HideStatusform and ShowStatusform (run_windows.h)
// act on it.
TStatusform* CreateStatusform(bool creating, const QString& archive, const QString& firstEntry, bool hidden);
