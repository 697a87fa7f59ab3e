/*
 * Builds the five-tab settings sheet Tgeneral and fills it from the settings store in FormCreate.
 * It checks time and folder fields as focus leaves them, through an event filter, and writes
 * everything back in okClick. Reading goes through Group, which opens a subkey read-only and
 * yields nothing for missing or mistyped values, so the widget keeps its default. Writing goes
 * through Writer, which creates the subkey when needed. okClick validates the three times and any
 * typed folders before writing, and it does all writes inside one settings Batch.
 * ShowSettingsSheet runs the sheet modally for the host and reinitialises the host after OK.
 */
#include "explorer/forms/settings_sheet.h"

#include "explorer/host/explorer_link.h"
#include "explorer/host/host_form.h"
#include "explorer/host/schedule_times.h"
#include "explorer/host/shell_integration.h"
#include "operations/forms/form_widgets.h"
#include "operations/core/browser_settings.h"
#include "platform/core/settings_file.h"
#include "platform/core/settings_key.h"
#include "platform/core/settings_store.h"
#include "platform/core/ui_service.h"
#include "platform/desktop/help_file.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

using platform::HKEY_USERS;
using platform::TRegDataType;
using platform::TRegistry;

namespace {

// An index here is also the button id in formatItems, and its text is the value stored under
// Format\Default.
const char* const kFormats[] = {"Zip", "Lha", "Bh"};
// The index of each entry is the value stored as Time\EveryWeek Day, with Sunday at 0. The strings
// are only the combo's shown text.
const char* const kDays[] = {"Sunday", "Monday", "Thuesday", "Wendsday", "Thursday", "Friday", "Saturday"};

// One group of the settings key, opened for reading without creating it.
struct Group {
    // When the subkey cannot be opened, open stays false and every lookup yields nothing.
    explicit Group(const QString& subkey) : reg(HKEY_USERS) { open = reg.OpenKeyReadOnly(SettingsSubkey(subkey)); }
    bool Has(const QString& name) const { return open && reg.ValueExists(name); }
    std::optional<QString> Text(const QString& name) const
    {
        // The type check means that a number stored under a text name reads as absent rather than
        // being converted.
        if (!Has(name) || reg.GetDataType(name) != TRegDataType::rdString)
            return std::nullopt;
        return reg.ReadString(name);
    }
    // Integers and Booleans of an older or hand-edited file may be missing or of another type:
    // those show what the sheet shows without a value.
    std::optional<int> Number(const QString& name) const
    {
        if (!Has(name) || reg.GetDataType(name) != TRegDataType::rdInteger)
            return std::nullopt;
        return reg.ReadInteger(name);
    }
    // Any nonzero integer counts as true; for example, a stored 2 checks the box. A missing or
    // non-integer value gives the caller's default.
    bool Flag(const QString& name, bool otherwise) const
    {
        const std::optional<int> n = Number(name);
        return n ? *n != 0 : otherwise;
    }
    TRegistry reg;
    bool open = false;
};

// A group opened for writing (created when missing).
struct Writer : TRegistry {
    // The second argument makes OpenKey create the group when it is missing.
    explicit Writer(const QString& subkey) : TRegistry(HKEY_USERS) { OpenKey(SettingsSubkey(subkey), true); }
};

QLineEdit* MaskedEdit(const char* name, const QString& mask, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setInputMask(mask);
    return edit;
}

QPushButton* Button(const char* name, const QString& caption, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Auto-default is off, so Enter in a field never presses a Browse button; only OK is the
    // default button.
    button->setAutoDefault(false);
    return button;
}

void SelectText(QComboBox* box, const QString& text)
{
    // MatchFixedString compares case-insensitively, so a stored "PM" selects "pm". Text that
    // matches no item gives -1, which leaves the combo with no selection.
    box->setCurrentIndex(box->findText(text, Qt::MatchFixedString));
}

}  // namespace

Tgeneral::Tgeneral(QWidget* parent, QWidget* explorer) : QDialog(parent), explorer_(explorer)
{
    setObjectName("general");
    platform::SetHelpContext(this, 1);
    setWindowTitle("Properties");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Build must run before FormCreate, because loading writes straight into the widgets that
    // Build creates.
    Build();
    FormCreate();
}

void Tgeneral::Build()
{
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    layout->addWidget(PageControl1, 1);

    // "General"
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    auto* general = new QGridLayout(TabSheet1);
    autorun = NamedCheck(TabSheet1, "autorun", "load Parcelon at startup");
    Open = NamedCheck(TabSheet1, "Open", "open Parcelnav with last folder ");
    path = new QLineEdit(TabSheet1);
    path->setObjectName("path");
    path->setMaxLength(255);
    Browse = Button("Browse", "&Browse ...", TabSheet1);
    UpPath = new QLineEdit(TabSheet1);
    UpPath->setObjectName("UpPath");
    UpPath->setMaxLength(250);
    Button2 = Button("Button2", "B&rowse...", TabSheet1);
    general->addWidget(autorun, 0, 0, 1, 2);
    general->addWidget(Open, 1, 0, 1, 2);
    general->addWidget(new QLabel("Your download folder used by your web browser", TabSheet1), 2, 0, 1, 2);
    general->addWidget(path, 3, 0);
    general->addWidget(Browse, 3, 1);
    general->addWidget(new QLabel("Your upload folder (if any)", TabSheet1), 4, 0, 1, 2);
    general->addWidget(UpPath, 5, 0);
    general->addWidget(Button2, 5, 1);
    general->setRowStretch(6, 1);
    PageControl1->addTab(TabSheet1, "General");

    // "Default "
    Default = new QWidget;
    Default->setObjectName("Default");
    auto* defaults = new QGridLayout(Default);
    format = new QGroupBox("Default archive format used for compression", Default);
    format->setObjectName("format");
    auto* formatLayout = new QHBoxLayout(format);
    formatItems = new QButtonGroup(format);
    for (int i = 0; i < 3; ++i) {
        auto* item = new QRadioButton(kFormats[i], format);
        item->setObjectName(QString("format") + kFormats[i]);
        // The ids 0..2 line up with kFormats, so okClick can turn checkedId into the stored text.
        formatItems->addButton(item, i);
        formatLayout->addWidget(item);
    }
    formatItems->button(0)->setChecked(true);
    defaultpath = new QLineEdit(Default);
    defaultpath->setObjectName("defaultpath");
    defaultpath->setMaxLength(250);
    Button3 = Button("Button3", "B&rowse...", Default);
    Clearit = NamedCheck(Default, "Clearit", "Clear it before extraction");
    defaults->addWidget(format, 0, 0, 1, 2);
    defaults->addWidget(new QLabel("Your default extract folder ", Default), 1, 0, 1, 2);
    defaults->addWidget(defaultpath, 2, 0);
    defaults->addWidget(Button3, 2, 1);
    defaults->addWidget(Clearit, 3, 0, 1, 2);
    defaults->setRowStretch(4, 1);
    PageControl1->addTab(Default, "Default ");

    // "Schedule"
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    auto* scheduleLayout = new QVBoxLayout(TabSheet2);
    auto* when = new QGroupBox(" Time or day to update ", TabSheet2);
    auto* grid = new QGridLayout(when);
    // In this mask, '0' allows but does not require a digit, and "; " makes unfilled positions
    // spaces. This is why the time parsers trim each part.
    am = MaskedEdit("am", "00:00; ", when);
    pm = MaskedEdit("pm", "00:00; ", when);
    Time = MaskedEdit("Time", "00:00; ", when);
    ampm = new QComboBox(when);
    ampm->setObjectName("ampm");
    ampm->addItems({"am", "pm"});
    day = new QComboBox(when);
    day->setObjectName("day");
    for (const char* d : kDays)
        day->addItem(d);
    grid->addWidget(new QLabel("Twice a day ", when), 0, 0);
    grid->addWidget(am, 0, 1);
    grid->addWidget(new QLabel("am", when), 0, 2);
    grid->addWidget(pm, 0, 3);
    grid->addWidget(new QLabel("pm", when), 0, 4);
    grid->addWidget(new QLabel("Every day ", when), 1, 0);
    grid->addWidget(Time, 1, 1);
    grid->addWidget(ampm, 1, 2);
    grid->addWidget(new QLabel("Every week", when), 2, 0);
    grid->addWidget(day, 2, 1, 1, 2);
    grid->setColumnStretch(5, 1);
    scheduleLayout->addWidget(when);
    scheduleLayout->addStretch(1);
    PageControl1->addTab(TabSheet2, "Schedule");

    // "Parameters"
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName("TabSheet3");
    auto* params = new QGridLayout(TabSheet3);
    Compression = new QSlider(Qt::Horizontal, TabSheet3);
    Compression->setObjectName("Compression");
    Compression->setRange(0, 9);
    Compression->setTickPosition(QSlider::TicksBelow);
    Compression->setTickInterval(1);
    Compression->setPageStep(1);
    // The slider starts at 6 with Label7 showing the same value. CompressionChange keeps the two
    // in step after every change.
    Compression->setValue(6);
    Label7 = new QLabel("6", TabSheet3);
    Label7->setObjectName("Label7");
    IFld = NamedCheck(TabSheet3, "IFld", "Include full name");
    Ifldr = NamedCheck(TabSheet3, "Ifldr", "Include folder");
    RFLD = NamedCheck(TabSheet3, "RFLD", "Recurse folder");
    Hidden = NamedCheck(TabSheet3, "Hidden", "Include hidden files");
    keep = NamedCheck(TabSheet3, "keep", "Keep the definition");
    keep->setToolTip("Keep the definition in a .Qdx file");
    Exclude = new QLineEdit(TabSheet3);
    Exclude->setObjectName("Exclude");
    params->addWidget(new QLabel("Compression rate :", TabSheet3), 0, 0);
    params->addWidget(Compression, 0, 1);
    params->addWidget(Label7, 0, 2);
    params->addWidget(IFld, 1, 0, 1, 2);
    params->addWidget(Ifldr, 2, 0, 1, 2);
    params->addWidget(RFLD, 3, 0, 1, 2);
    params->addWidget(Hidden, 4, 0, 1, 2);
    params->addWidget(keep, 5, 0, 1, 2);
    params->addWidget(new QLabel("Always exclude", TabSheet3), 6, 0);
    params->addWidget(Exclude, 6, 1, 1, 2);
    params->setRowStretch(7, 1);
    PageControl1->addTab(TabSheet3, "Parameters");

    // "Encoding"
    Encode = new QWidget;
    Encode->setObjectName("Encode");
    auto* encoding = new QGridLayout(Encode);
    Encoded = new QComboBox(Encode);
    Encoded->setObjectName("Encoded");
    Encoded->addItems({"UUencode", "Base64", "Quoted Printable"});
    // Up to seven digits may be typed; blanks show as spaces, and okClick trims them before
    // parsing.
    Size = MaskedEdit("Size", "0000000; ", Encode);
    Size->setMaxLength(7);
    encoding->addWidget(new QLabel("Format ", Encode), 0, 0);
    encoding->addWidget(Encoded, 0, 1);
    encoding->addWidget(new QLabel("Maximum file size ", Encode), 1, 0);
    encoding->addWidget(Size, 1, 1);
    encoding->setColumnStretch(2, 1);
    encoding->setRowStretch(2, 1);
    PageControl1->addTab(Encode, "Encoding");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    ok = Button("ok", "&Ok", this);
    ok->setDefault(true);
    Button1 = Button("Button1", "Cancel", this);
    buttons->addWidget(ok);
    buttons->addWidget(Button1);
    layout->addLayout(buttons);
    resize(505, 304);

    connect(ok, &QPushButton::clicked, this, [this] { okClick(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    connect(Browse, &QPushButton::clicked, this, [this] { BrowseClick(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Compression, &QSlider::valueChanged, this, [this] { CompressionChange(); });
    // "Clear it" follows the extract folder as it is typed, not only when the field is left.
    connect(defaultpath, &QLineEdit::textEdited, this, [this] { defaultpathExit(); });
    // These six fields get their focus-out checks through eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{path, UpPath, defaultpath, am, pm, Time})
        w->installEventFilter(this);
}

void Tgeneral::FormCreate()
{
    UpPath->clear();

    {
        const Group run("Run");
        // The checkbox changes only when Auto is stored as text, and only exactly "Yes" checks it.
        if (const auto autoRun = run.Text("Auto")) {
            autorun->setChecked(*autoRun == "Yes");
            // The start-up entry follows the stored choice as soon as the sheet opens.
            shell::SetAutostart(autorun->isChecked());
        }
    }
    {
        const Group folder("Folder");
        Open->setChecked(folder.Flag("Open", false));
    }
    {
        const Group download("Download");
        // A stored but empty path falls back to the Internet Explorer download folder, then the
        // Netscape one. With no stored value, the field stays blank.
        if (const auto stored = download.Text("Path")) {
            QString text = *stored;
            if (text.isEmpty())
                text = QString::fromStdString(IEDownloadFolder());
            if (text.isEmpty())
                text = QString::fromStdString(NetscapeDownloadFolder());
            path->setText(text);
        }
    }
    {
        const Group upload("Upload");
        if (const auto stored = upload.Text("Path"))
            UpPath->setText(*stored);
    }
    {
        // A time that was read but is empty shows the sheet's default; one not read stays blank.
        QString t1 = " ", t2 = " ", daily = " ", word = " ";
        const Group twice("Time\\TwiceADay");
        // Time2 is read only when Time1 exists. For example, if Time1 is present but Time2 is
        // missing, t2 becomes "05:00".
        if (twice.Has("Time1")) {
            t1 = twice.Text("Time1").value_or(QString());
            t2 = twice.Text("Time2").value_or(QString());
            if (t1.isEmpty())
                t1 = "08:00";
            if (t2.isEmpty())
                t2 = "05:00";
        }
        const Group everyDay("Time\\EveryDay");
        if (everyDay.Has("Time")) {
            daily = everyDay.Text("Time").value_or(QString());
            word = everyDay.Text("AmPm").value_or(QString());
            if (daily.isEmpty())
                daily = "05:00";
            if (word.isEmpty())
                word = "pm";
        }
        am->setText(t1);
        pm->setText(t2);
        Time->setText(daily);
        // Trimming turns an unread " " into an empty word, which leaves ampm with no selection.
        SelectText(ampm, word.trimmed());
        const Group week("Time\\EveryWeek");
        const int d = week.Number("Day").value_or(0);
        // A day out of range shows Sunday; for example, a stored 9 gives index 0.
        day->setCurrentIndex(d >= 0 && d < day->count() ? d : 0);
    }
    {
        const Group standard("Standard");
        // Only a stored Compression integer causes the flags to be read. Without it, IFld, RFLD
        // and keep are checked and the other flags keep their unchecked state. The slider clamps
        // to its range and Label7 reads the clamped value back, so a stored 12 shows 9.
        if (const auto rate = standard.Number("Compression")) {
            Compression->setValue(*rate);
            Label7->setText(QString::number(Compression->value()));
            IFld->setChecked(standard.Flag("UsePaths", true));
            Ifldr->setChecked(standard.Flag("IncludeDirectoryEntries", false));
            RFLD->setChecked(standard.Flag("Recurse", true));
            Hidden->setChecked(standard.Flag("IncludeHiddenFiles", false));
            keep->setChecked(standard.Flag("Keep", false));
        } else {
            IFld->setChecked(true);
            RFLD->setChecked(true);
            keep->setChecked(true);
        }
        if (const auto exclude = standard.Text("Exclude"))
            Exclude->setText(*exclude);
    }
    {
        const Group formatGroup("Format");
        const QString stored = formatGroup.Text("Default").value_or(QString());
        // The comparison is case-sensitive. A value that matches no format leaves Zip, checked in
        // Build, as the choice.
        for (int i = 0; i < 3; ++i)
            if (stored == kFormats[i])
                formatItems->button(i)->setChecked(true);
    }
    {
        const Group extract("Extract");
        defaultpath->setText(extract.Text("Path").value_or(QString()));
        Clearit->setChecked(extract.Flag("Clear", false));
        // Clearing before extraction can only be enabled when a folder is set.
        Clearit->setEnabled(!defaultpath->text().isEmpty());
    }
    {
        const Group encoding("Encoding");
        SelectText(Encoded, encoding.Text("Format").value_or(QString()));
        // Size is filled only from a stored integer; otherwise it stays blank, and okClick then
        // saves 0.
        if (const auto most = encoding.Number("Maxsize"))
            Size->setText(QString::number(*most));
    }
}

void Tgeneral::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void Tgeneral::FormShow() { PageControl1->setCurrentWidget(TabSheet1); }

// displayText keeps the mask's blanks, so the hours and minutes stay at fixed positions 0-1 and
// 3-4.
QString Tgeneral::MaskedText(const QLineEdit* edit) { return edit->displayText(); }

// Times use a 12-hour clock: "12:59" passes, while "00:30", "13:00" and "  :30" (blank hours fail
// toInt) do not.
bool Tgeneral::IsValidTime(const QString& text)
{
    bool hoursOk = false, minutesOk = false;
    const int hours = text.mid(0, 2).trimmed().toInt(&hoursOk);
    const int minutes = text.mid(3, 2).trimmed().toInt(&minutesOk);
    return hoursOk && minutesOk && hours >= 1 && hours <= 12 && minutes >= 0 && minutes < 60;
}

bool Tgeneral::CheckTime(QLineEdit* field)
{
    if (IsValidTime(MaskedText(field)))
        return true;
    // checking_ is set while the message box has focus, so the focus moving away does not trigger
    // another field's check in eventFilter.
    checking_ = true;
    platform::Ui().MessageBox(this, "Parcelon", "This is not a valid time", platform::MsgIcon::Error, platform::mbOK);
    checking_ = false;
    // The Schedule tab is shown before focusing, so the bad field is visible.
    PageControl1->setCurrentWidget(TabSheet2);
    field->setFocus();
    return false;
}

bool Tgeneral::amExit() { return CheckTime(am); }
bool Tgeneral::pmExit() { return CheckTime(pm); }
bool Tgeneral::TimeExit() { return CheckTime(Time); }

void Tgeneral::CompressionChange() { Label7->setText(QString::number(Compression->value())); }

void Tgeneral::SetExplorerButton(const char* name, bool on)
{
    if (!explorer_)
        return;
    // The action is found by object name among the explorer's children. With no explorer, or no
    // action of that name, nothing happens.
    if (auto* action = explorer_->findChild<QAction*>(name))
        action->setEnabled(on);
}

void Tgeneral::CheckFolder(QLineEdit* field, const char* button, void (Tgeneral::*browse)())
{
    // The explorer action is disabled first. An empty or existing folder returns at once and
    // leaves it disabled; okClick sets it again from the saved folders.
    SetExplorerButton(button, false);
    if (field->text().isEmpty() || QFileInfo(field->text()).isDir())
        return;
    checking_ = true;
    platform::Ui().MessageBox(this, "Parcelon", "Folder does not exist", platform::MsgIcon::Error, platform::mbOK);
    (this->*browse)();
    checking_ = false;
    SetExplorerButton(button, true);
}

void Tgeneral::pathExit() { CheckFolder(path, "Lastdownload", &Tgeneral::BrowseClick); }
void Tgeneral::UpPathExit() { CheckFolder(UpPath, "Lastupload", &Tgeneral::Button2Click); }

void Tgeneral::defaultpathExit()
{
    // Emptying the folder also unchecks Clearit, so a hidden "clear" choice is never kept.
    const bool any = !defaultpath->text().isEmpty();
    if (!any)
        Clearit->setChecked(false);
    Clearit->setEnabled(any);
}

QString Tgeneral::PickFolder()
{
    // TDir, "Browse": every Browse button starts on the download folder field.
    return platform::Ui().PickFolder(this, "Browse", path->text());
}

void Tgeneral::BrowseClick()
{
    const QString folder = PickFolder();
    if (!folder.isEmpty())
        path->setText(folder);
}

void Tgeneral::Button2Click()
{
    const QString folder = PickFolder();
    if (!folder.isEmpty())
        UpPath->setText(folder);
}

void Tgeneral::Button3Click()
{
    const QString folder = PickFolder();
    if (folder.isEmpty())
        return;
    defaultpath->setText(folder);
    Clearit->setEnabled(true);
}

bool Tgeneral::eventFilter(QObject* watched, QEvent* event)
{
    // The checking_ flag suppresses checks while a message box or picker opened by a check takes
    // focus.
    if (event->type() == QEvent::FocusOut && !checking_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        const QWidget* next = QApplication::focusWidget();
        // Leaving for another window, or for OK (which checks everything itself) or Cancel
        // (which keeps nothing), is no exit of the field.
        const bool leaving = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason;
        // Focus moving to OK or Cancel skips the check: OK runs every check itself, and Cancel
        // keeps nothing.
        if (leaving && next != ok && next != Button1) {
            if (watched == am)
                amExit();
            else if (watched == pm)
                pmExit();
            else if (watched == Time)
                TimeExit();
            else if (watched == path)
                pathExit();
            else if (watched == UpPath)
                UpPathExit();
            else if (watched == defaultpath)
                defaultpathExit();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returning false keeps the sheet open with nothing written.
bool Tgeneral::okClick()
{
    // Everything is checked before anything is written, so a bad value never leaves half the
    // settings saved.
    for (QLineEdit* field : {am, pm, Time})
        if (!CheckTime(field))
            return false;
    // The folder checks of leaving a field the user typed in: a typed folder that does not
    // exist is never saved; the sheet stays when the picker gives none either.
    if (path->isModified())
        pathExit();
    if (UpPath->isModified())
        UpPathExit();
    for (const QLineEdit* field : {path, UpPath})
        if (field->isModified() && !field->text().isEmpty() && !QFileInfo(field->text()).isDir())
            return false;
    const QString sizeText = MaskedText(Size).trimmed();
    // An empty Size is saved as 0; for example, "1200  " becomes 1200.
    const int maxSize = sizeText.isEmpty() ? 0 : sizeText.toInt();
    auto hhmm = [](const QLineEdit* field) {
        const QString text = MaskedText(field);
        // The time is rebuilt as zero-padded hh:mm; for example, "8 :5 " becomes "08:05".
        return QString("%1:%2")
            .arg(text.mid(0, 2).trimmed().toInt(), 2, 10, QChar('0'))
            .arg(text.mid(3, 2).trimmed().toInt(), 2, 10, QChar('0'));
    };
    const QString downloadFolder = path->text();
    const QString uploadFolder = UpPath->text();
    const QString extractFolder = defaultpath->text();
    // A checkedId of -1 (nothing checked) falls back to index 0, Zip.
    const int formatIndex = qMax(0, formatItems->checkedId());

    // The scheduler's times (it keeps its own week day).
    SetScheduleTimes(hhmm(am), hhmm(pm), hhmm(Time), ampm->currentText());
    {
        // Every write below happens within the scope of this one Batch, which ends at the matching
        // closing brace, before autostart and the explorer buttons are updated.
        platform::settings::Batch batch;
        Writer("Run").WriteString("Auto", autorun->isChecked() ? "Yes" : "No");
        Writer("Folder").WriteBool("Open", Open->isChecked());
        Writer("Download").WriteString("Path", downloadFolder);
        Writer("Upload").WriteString("Path", uploadFolder);
        {
            Writer twice("Time\\TwiceADay");
            twice.WriteString("Time1", hhmm(am));
            twice.WriteString("Time2", hhmm(pm));
            Writer everyDay("Time\\EveryDay");
            everyDay.WriteString("Time", hhmm(Time));
            everyDay.WriteString("AmPm", ampm->currentText());
            // An index of -1 (no selection) is saved as 0, Sunday.
            Writer("Time\\EveryWeek").WriteInteger("Day", qMax(0, day->currentIndex()));
        }
        {
            Writer standard("Standard");
            standard.WriteInteger("Compression", Compression->value());
            standard.WriteBool("UsePaths", IFld->isChecked());
            standard.WriteBool("IncludeDirectoryEntries", Ifldr->isChecked());
            standard.WriteBool("Recurse", RFLD->isChecked());
            standard.WriteBool("IncludeHiddenFiles", Hidden->isChecked());
            standard.WriteBool("Keep", keep->isChecked());
            standard.WriteString("Exclude", Exclude->text());
        }
        Writer("Format").WriteString("Default", kFormats[formatIndex]);
        {
            Writer extract("Extract");
            extract.WriteString("Path", extractFolder);
            // Clear is saved as true only together with an extract folder.
            extract.WriteBool("Clear", !extractFolder.isEmpty() && Clearit->isChecked());
        }
        {
            Writer encoding("Encoding");
            encoding.WriteString("Format", Encoded->currentText());
            encoding.WriteInteger("Maxsize", maxSize);
        }
    }
    shell::SetAutostart(autorun->isChecked());
    // The explorer's last download and upload buttons are enabled only when a folder was saved.
    SetExplorerButton("Lastdownload", !downloadFolder.isEmpty());
    SetExplorerButton("Lastupload", !uploadFolder.isEmpty());
    if (OnReinit)
        OnReinit();
    accept();
    return true;
}

void ShowSettingsSheet(TForm1& host)
{
    // With no explorer window, the sheet has no parent and the explorer actions are skipped.
    QWidget* window = host.Explorer() ? host.Explorer()->Window() : nullptr;
    Tgeneral general(window, window);
    // okClick runs this hook only after a successful save, so Cancel never reinitialises the host.
    general.OnReinit = [&host] { host.reinit(1); };
    platform::Ui().ExecDialog(general);
}

void AddPropertiesShortcut(TForm1& host, QWidget* window)
{
    auto* key = new QAction(window);
    key->setObjectName("PropertiesKey");
    key->setShortcut(QKeySequence("Ctrl+Alt+P"));
    // The application-wide context lets Ctrl+Alt+P fire whenever any window of the application is
    // active. The window owns the action.
    key->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(key, &QAction::triggered, &host, &TForm1::ProperiesClick);
    window->addAction(key);
}
