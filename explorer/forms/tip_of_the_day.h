#pragma once
// TipOfTheDay1: the "Tip of the Day" dialog. One tip at a time on its light panel, Previous and
// Next walking the tips round, and the check box that decides whether tips show at start-up.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

class TTipOfTheDay : public QDialog {
    Q_OBJECT
public:
    // Opens on tip `first` (taken round the list).
    explicit TTipOfTheDay(const QStringList& tips, int first = 0, QWidget* parent = nullptr);

    QLabel* Title;         // "Did you know..."
    QLabel* TipText;       // the tip shown
    QCheckBox* ShowTips;   // the show-at-start-up option
    QPushButton* PreviousTip;
    QPushButton* NextTip;
    QPushButton* CloseTip;

    int Current() const { return current_; }
    void SetCurrent(int index);
    void NextTipClick();
    void PreviousTipClick();
    bool ShowAtStartup() const;
    void SetShowAtStartup(bool on);

signals:
    void TipShown(int index);

private:
    QStringList tips_;
    int current_ = 0;
};

// The tips of the program's resources, in their order.
QStringList TipsOfTheDay();

// Tip "Mode" of the settings: tips at start-up when it is "Yes".
bool TipModeOn();
// Writes Tip "Mode": "Yes" or "No".
void WriteTipMode(bool on);
