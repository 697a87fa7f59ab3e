/*
 * Loads the tips from a compiled-in resource, keeps the show-at-start-up choice as Tip "Mode" in
 * the settings, and shows one tip at a time in a dialog. The dialog holds its own copy of the list
 * and an index. SetCurrent is the one place that wraps the index, sets the text and emits
 * TipShown; Previous and Next only step the index by one.
 */
#include "explorer/forms/tip_of_the_day.h"

#include "operations/forms/fallback_icons.h"
#include "platform/core/settings_key.h"
#include "platform/core/settings_store.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a file-level function.
static void InitTipResources() { Q_INIT_RESOURCE(tips); }

namespace {

// The tips' panel: the colour 0xECFFFF as the system stored it (blue, green, red), a pale cream.
const QColor kTipColour(0xFF, 0xFF, 0xEC);

}  // namespace

QStringList TipsOfTheDay()
{
    InitTipResources();
    QStringList tips;
    QFile file(":/tips.txt");
    // A missing or unreadable resource gives an empty list; the dialog then shows blank text with
    // both step buttons disabled.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return tips;
    // Text mode turns "\r\n" into "\n", so lines from either kind of file end at the closing
    // quote.
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        // Only lines wrapped in double quotes count, with the quotes stripped: a line "Press F5"
        // in quotes gives Press F5, and "" gives an empty tip. Blank lines and a lone quote
        // (length 1) are skipped.
        if (line.size() >= 2 && line.startsWith('"') && line.endsWith('"'))
            tips << line.mid(1, line.size() - 2);
    }
    return tips;
}

bool TipModeOn()
{
    platform::TRegistry reg(platform::HKEY_USERS);
    // Tips are on only when the key opens and Mode reads exactly "Yes"; a missing key, or any
    // other text such as "yes", means off.
    return reg.OpenKeyReadOnly(SettingsSubkey("Tip")) && reg.ReadString("Mode") == "Yes";
}

void WriteTipMode(bool on)
{
    platform::TRegistry reg(platform::HKEY_USERS);
    reg.OpenKey(SettingsSubkey("Tip"), true);
    reg.WriteString("Mode", on ? "Yes" : "No");
}

TTipOfTheDay::TTipOfTheDay(const QStringList& tips, int first, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint),
      Title(new QLabel("Did you know...", this)),
      TipText(new QLabel(this)),
      ShowTips(new QCheckBox("&Show tips at startup", this)),
      PreviousTip(new QPushButton("&Previous tip", this)),
      NextTip(new QPushButton("&Next tip", this)),
      CloseTip(new QPushButton("&Close", this)),
      tips_(tips)
{
    setObjectName("TipOfTheDay1");
    setWindowTitle("Tip of the Day");
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    Title->setObjectName("Title");
    QFont big = bold;
    // The title is 1.4 times the bold dialog font: a 10 pt font gives 14 pt.
    big.setPointSizeF(bold.pointSizeF() * 1.4);
    Title->setFont(big);
    TipText->setObjectName("TipText");
    TipText->setTextFormat(Qt::PlainText);
    TipText->setWordWrap(true);
    TipText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TipText->setMinimumSize(340, 110);
    ShowTips->setObjectName("ShowTips");
    ShowTips->setChecked(true);
    PreviousTip->setObjectName("PreviousTip");
    // Without auto-default, a focused Previous or Next never takes Return, which stays with Close.
    PreviousTip->setAutoDefault(false);
    NextTip->setObjectName("NextTip");
    NextTip->setAutoDefault(false);
    CloseTip->setObjectName("CloseTip");
    CloseTip->setDefault(true);

    // The light panel: the bulb beside the title and the tip.
    auto* panel = new QFrame(this);
    panel->setObjectName("TipPanel");
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setAutoFillBackground(true);
    // The panel paints its own cream background with black text, because autoFillBackground uses
    // this palette rather than the dialog's.
    QPalette colours = panel->palette();
    colours.setColor(QPalette::Window, kTipColour);
    colours.setColor(QPalette::WindowText, Qt::black);
    panel->setPalette(colours);
    auto* bulb = new QLabel(panel);
    bulb->setPixmap(ThemeIcon("help-hint").pixmap(32, 32));
    bulb->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->addWidget(Title);
    words->addWidget(TipText, 1);
    auto* inside = new QHBoxLayout(panel);
    inside->setContentsMargins(12, 12, 12, 12);
    inside->setSpacing(12);
    inside->addWidget(bulb, 0, Qt::AlignTop);
    inside->addLayout(words, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ShowTips);
    buttons->addStretch();
    buttons->addWidget(PreviousTip);
    buttons->addWidget(NextTip);
    buttons->addWidget(CloseTip);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);

    connect(PreviousTip, &QPushButton::clicked, this, &TTipOfTheDay::PreviousTipClick);
    connect(NextTip, &QPushButton::clicked, this, &TTipOfTheDay::NextTipClick);
    connect(CloseTip, &QPushButton::clicked, this, &QDialog::accept);
    // With zero tips or one, a step would land on the same tip, so both buttons are disabled.
    PreviousTip->setEnabled(tips_.size() > 1);
    NextTip->setEnabled(tips_.size() > 1);
    // Runs before the constructor returns, so this first TipShown reaches no receiver.
    SetCurrent(first);
}

void TTipOfTheDay::SetCurrent(int index)
{
    const int n = int(tips_.size());
    // The double modulo wraps both ways: with 5 tips, index -1 gives ((-1 % 5) + 5) % 5 = 4, and
    // index 7 gives 2. An empty list pins current_ at 0.
    current_ = n > 0 ? ((index % n) + n) % n : 0;
    TipText->setText(n > 0 ? tips_[current_] : QString());
    // Emitted on every call, even when the index is unchanged.
    emit TipShown(current_);
}

void TTipOfTheDay::NextTipClick() { SetCurrent(current_ + 1); }

void TTipOfTheDay::PreviousTipClick() { SetCurrent(current_ - 1); }

// The box starts checked unless SetShowAtStartup changes it.
bool TTipOfTheDay::ShowAtStartup() const { return ShowTips->isChecked(); }

void TTipOfTheDay::SetShowAtStartup(bool on) { ShowTips->setChecked(on); }
