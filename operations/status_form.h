#pragma once
// TStatusform: the progress window of an extraction or job run, with Abort (also Esc and
// Enter). The global Statusform refers to the window of the run under way and is empty
// otherwise: freeing the window clears it.
#include <QDialog>
#include <QPointer>

#include <functional>
#include <string>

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
// `firstEntry`; shown unless `hidden` (silent or quiet runs).
// The entry line before the first entry, in Parcelon (Parcelpeek leaves it empty).
inline const QString kSearchingText = QStringLiteral("Searching....please wait");

TStatusform* CreateStatusform(bool creating, const QString& archive, const QString& firstEntry, bool hidden);
// Hides and frees the run's window; Statusform is empty afterwards.
void FreeStatusform();
// Updates of the run's window; each does nothing when there is no window.
void StatusEntry(const QString& entry);
void StatusPercent(int percent);
// A new entry already `percent` done: its bar drawn once, not from 0 and again.
void StatusEntryAt(const QString& entry, int percent);
void HideStatusform();
void ShowStatusform();

// Paces a run's window for handlers that fire once per file or per block: they hand over the
// latest entry and percentage, the window shows them (repainted) at most every 50 ms, and
// pending events, Abort and Esc among them, are processed at most every 30 ms. Drawing the
// window for every one of thousands of files would cost more than the files themselves.
class TStatusPace {
public:
    // A new run: the first values handed over are drawn at once.
    void Start();
    // The entry shown next; its bar starts at 0, as StatusEntry's does.
    void Entry(const std::string& entry);
    void Percent(int percent);
    // Draws the latest values when the window is due and processes pending events when due.
    void Tick();

private:
    std::string entry_;
    int percent_ = 0;
    bool entryChanged_ = false;
    bool percentChanged_ = false;
    long long lastDrawn_ = -1;
    long long lastEvents_ = -1;
};
