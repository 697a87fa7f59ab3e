/*
 * Edits a stored archive definition, an ini file, in a modal property sheet. Each time the program
 * shows the sheet, FormShow finds the definition: either the one beside the archive, or, for a
 * favourite, the shortcut and definition that Zipper names. It loads the values into the widgets
 * and sets loaded_ only once the file has been read. OkClick then either offers to drop a
 * favourite whose update is None or calls Save, which writes every value to a temporary file
 * renamed over the definition. ArchiveName must be set before the sheet is shown.
 */
#include "operations/forms/property_sheet.h"
#include "platform/core/raw_path.h"

#include "engine/core/replace_file.h"
#include "operations/forms/form_widgets.h"

#include "operations/core/archive_names.h"
#include "operations/core/job_definition.h"
#include "operations/core/password_scramble.h"
#include "operations/core/zipper.h"
#include "platform/core/ini_file.h"
#include "platform/core/ui_service.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <filesystem>

namespace {

// Written for a blank date edit, and shown in Lastupdate until a definition supplies a date.
const char* const kDefaultDate = "01/01/80";

// A masked date edit's text; one left blank means no date filter.
QString DateTextOrDefault(const QLineEdit* edit)
{
    // A single digit counts as filled. A blank "99/99/99" field reads as "//" and yields 01/01/80,
    // while a partly typed "12/0/" is returned as it is.
    const QString text = edit->text();
    for (QChar c : text)
        if (c.isDigit())
            return text;
    return kDefaultDate;
}

}  // namespace

TPropertySheet::TPropertySheet(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("PropertySheet");
    setWindowTitle("Property");
    setModal(true);
    QFont face("Arial");
    face.setPixelSize(13);
    setFont(face);
    resize(509, 509);

    Label1 = new QLabel("Name", this);
    Label1->setObjectName("Label1");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    Edit1->setMaxLength(255);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    What = new QWidget(PageControl1);
    What->setObjectName("What");
    HowTo = new QWidget(PageControl1);
    HowTo->setObjectName("HowTo");
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(What, "What");
    PageControl1->addTab(HowTo, "How to");
    PageControl1->addTab(TabSheet2, "Advanced");

    // What
    Selection = new QTreeWidget(What);
    Selection->setObjectName("Selection");
    Selection->setColumnCount(2);
    // The second column has no header; it shows nothing in this file.
    Selection->setHeaderLabels({"Files", ""});
    Selection->setColumnWidth(0, 500);
    Selection->setRootIsDecorated(false);
    // Rows can be edited by double-click or the edit key, once FormShow has marked them editable.
    Selection->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    Include = new QLineEdit(What);
    Include->setObjectName("Include");
    Include->setMaxLength(255);
    Exclude = new QLineEdit(What);
    Exclude->setObjectName("Exclude");
    Exclude->setMaxLength(255);
    Modified = new QLineEdit(What);
    Modified->setObjectName("Modified");
    Modified->setInputMask("99/99/99");
    auto* whatLayout = new QVBoxLayout(What);
    whatLayout->addWidget(Selection, 1);
    auto* filters = new QFormLayout;
    filters->addRow("Include :", Include);
    filters->addRow("Exclude :", Exclude);
    filters->addRow("Modified", Modified);
    whatLayout->addLayout(filters);

    // How to
    BuildHowToPage(HowTo, *this);

    // Advanced
    Update = NamedRadios(TabSheet2, "Update", " Update ", {"None", "Twice a day", "Every day", "Every week"}, UpdateItems);
    Update->setToolTip("If you choose one of this item, the new zip file will be created as a favorit");
    Mode = NamedRadios(TabSheet2, "Mode", "Mode", {"Full", "Refresh", "Update"}, ModeItems);
    Label9 = new QLabel("Last update ", TabSheet2);
    Label9->setObjectName("Label9");
    Lastupdate = new QLineEdit(TabSheet2);
    Lastupdate->setObjectName("Lastupdate");
    Lastupdate->setInputMask("99/99/99");
    Lastupdate->setReadOnly(true);
    // Read-only; it shows the default date until a favourite's LastUpdate is loaded.
    Lastupdate->setText(kDefaultDate);
    auto* advLayout = new QGridLayout(TabSheet2);
    advLayout->addWidget(Update, 0, 0);
    advLayout->addWidget(Mode, 0, 1);
    advLayout->addWidget(Label9, 1, 0);
    advLayout->addWidget(Lastupdate, 1, 1);
    advLayout->setRowStretch(2, 1);

    Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("Cancel");
    Ok = new QPushButton("&Ok", this);
    Ok->setObjectName("Ok");
    // Cancel is the default button: Enter, like Esc, closes without saving.
    Cancel->setDefault(true);
    Ok->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(Edit1, 1);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cancel);
    buttons->addWidget(Ok);
    layout->addLayout(buttons);

    // Cancel closes with mrCancel and never writes the definition.
    connect(Cancel, &QPushButton::clicked, this, [this] { done(platform::mrCancel); });
    connect(Ok, &QPushButton::clicked, this, &TPropertySheet::OkClick);
}

void TPropertySheet::DisableZipOnlyOptions()
{
    // These are the How-to controls built by BuildHowToPage; all of them must exist, so this can
    // run only after the constructor.
    for (QWidget* w : std::initializer_list<QWidget*>{Label5, Compression, Label7, Ifldr, Hidden, move, Label8, pwd,
                                                      Multidisk, Erase})
        w->setEnabled(false);
}

void TPropertySheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Only a show requested by the program reloads the definition, so restoring the
    // window keeps unsaved edits.
    if (!event->spontaneous())
        FormShow();
}

void TPropertySheet::FormShow()
{
    PageControl1->setCurrentWidget(What);
    Cancel->setFocus();
    // The flags and link are reset first, so state read for a previous archive never carries over.
    // Every early return below leaves loaded_ false, and OkClick then saves nothing.
    favorite_ = false;
    loaded_ = false;
    hadType_ = false;
    favoriteLink_.clear();
    const std::string archive = platform::PathStdString(ArchiveName);
    if (HasDefinitionFile(archive)) {
        definitionPath_ = QString::fromStdString(FindDerivedName(DefinitionFileBeside(archive)));
        // A definition beside the archive is not a favourite: the Update group is disabled and the
        // last update date hidden. Its frequency and date are kept as read, further down.
        Update->setEnabled(false);
        Label9->hide();
        Lastupdate->hide();
    } else {
        // A favourite: its shortcut is looked up from the archive itself, so the sheet never acts
        // on the shortcut or the definition of another archive.
        favorite_ = true;
        std::string link;
        // favoriteLink_ is filled only when the shortcut named for this archive points at it;
        // otherwise it stays empty and OkClick removes no link.
        if (ShortcutPointsTo(archive, link, Zipper->ShortcutNameOf(archive)))
            favoriteLink_ = QString::fromStdString(link);
        definitionPath_ = QString::fromStdString(Zipper->FavoriteDefinitionOf(archive));
        // No favourite definition for this archive: the sheet stays unloaded.
        if (definitionPath_.isEmpty())
            return;
    }
    if (!QFileInfo(definitionPath_).isFile())
        return;

    const platform::TIniFile ini(definitionPath_);
    bool rateOk = false;
    // Rate is checked before any widget changes, so a rejected file leaves every widget as it was.
    // A missing Rate reads as 6, while "12" or "x" fail.
    const int rate = ini.ReadString("HowTo", "Rate", "6").trimmed().toInt(&rateOk);
    if (!rateOk || rate < 0 || rate > 9)
        return;  // not a definition this sheet can show: nothing is loaded, nothing saved
    Edit1->setText(ini.ReadString("Location", "File", ""));
    Selection->clear();
    // Rows are read from File0 up to File(count-1), each made editable in place.
    const int count = DefinitionFileCount(ini);
    for (int i = 0; i < count; ++i) {
        auto* item = new QTreeWidgetItem(Selection, {ini.ReadString("Contents", "File" + QString::number(i), "")});
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
    Include->setText(ini.ReadString("Contents", "Include", "*.*"));
    Exclude->setText(ini.ReadString("Contents", "Exclude", ""));
    Modified->setText(ini.ReadString("Contents", "Modified", ""));
    Compression->setValue(rate);
    Label7->setText(QString::number(rate));
    IFld->setChecked(ini.ReadBool("HowTo", "FullName", false));
    Ifldr->setChecked(ini.ReadBool("HowTo", "Folder", false));
    RFLD->setChecked(ini.ReadBool("HowTo", "Recurse", false));
    Hidden->setChecked(ini.ReadBool("HowTo", "Hidden", false));
    move->setChecked(ini.ReadBool("HowTo", "Move", false));
    // The password edit is cleared when the definition has no Pwd key, so a password shown for an
    // earlier definition never stays.
    pwd->setText(ini.ValueExists("HowTo", "Pwd")
                     ? QString::fromStdString(UnscramblePassword(ini.ReadString("HowTo", "Pwd", "").toStdString()))  // not a path
                     : QString());
    // Remembers whether Type was present, so Save writes it back only when it was there, with the
    // value read.
    hadType_ = ini.ValueExists("Location", "Type");
    loadedType_ = ini.ReadString("Location", "Type", "");
    // The sheet shows the definition's mode in both cases, so that saving writes what it shows.
    ChooseRadio(ModeItems, ini.ReadInteger("Update", "Mode", 0));
    if (favorite_) {
        Update->setEnabled(true);
        Label9->show();
        Lastupdate->show();
        // A favourite without a Frequency key shows id 1.
        ChooseRadio(UpdateItems, ini.ReadInteger("Update", "Frequency", 1));
        Lastupdate->setText(ini.ReadString("Update", "LastUpdate", kDefaultDate));
    } else {
        // Frequency and LastUpdate are kept as raw strings. A null QString marks a missing key, as
        // distinct from an empty value, so Save writes back only the keys that were present.
        keptFrequency_ = ini.ValueExists("Update", "Frequency") ? ini.ReadString("Update", "Frequency", "") : QString();
        keptLastUpdate_ =
            ini.ValueExists("Update", "LastUpdate") ? ini.ReadString("Update", "LastUpdate", "") : QString();
    }
    loaded_ = true;
}

void TPropertySheet::OkClick()
{
    // A loaded favourite with Update at id 0, or with no button checked (-1), is offered for
    // removal. Whatever the answer, the sheet closes with mrOk and Save is skipped, so other edits
    // made in the sheet are not written.
    if (favorite_ && loaded_ && UpdateItems->checkedId() <= 0) {
        if (platform::Ui().MessageBox(this, "Parcelon", "Do you want to discard this file from Favorits",
                                      platform::MsgIcon::Information, platform::mbYesNo) == platform::mrYes) {
            // Removal uses the error_code overloads, so a missing file or a failed removal raises
            // no exception and is passed over.
            std::error_code ec;
            std::filesystem::remove(platform::PathStdString(definitionPath_), ec);
            // Only the link that points at this archive goes; a link is removed as a link, never
            // its target.
            if (!favoriteLink_.isEmpty() && std::filesystem::is_symlink(platform::PathStdString(favoriteLink_), ec))
                std::filesystem::remove(platform::PathStdString(favoriteLink_), ec);
        }
        done(platform::mrOk);
        return;
    }
    if (loaded_)
        Save();
    // When nothing was loaded, the sheet closes without writing anything.
    done(platform::mrOk);
}

bool TPropertySheet::Save()
{
    // Built in a new file beside the definition and renamed over it: the definition is whole
    // before and after, and a new file is private (it may hold the scrambled password).
    const QString temporary = definitionPath_ + ".parcelon-tmp";
    std::error_code ec;
    // Any leftover temporary file is removed first, so the new file holds only the keys written
    // below.
    std::filesystem::remove(platform::PathStdString(temporary), ec);
    {
        // Scoped, so the ini object is gone before the rename below.
        platform::TIniFile ini(temporary);
        ini.WriteString("Location", "File", Edit1->text());
        if (hadType_)
            ini.WriteString("Location", "Type", loadedType_);
        // Count is the row count, and the rows are written as File0 to File(n-1), the layout
        // FormShow reads back.
        ini.WriteInteger("Contents", "Count", Selection->topLevelItemCount());
        for (int i = 0; i < Selection->topLevelItemCount(); ++i)
            ini.WriteString("Contents", "File" + QString::number(i), Selection->topLevelItem(i)->text(0));
        ini.WriteString("Contents", "Include", Include->text());
        ini.WriteString("Contents", "Exclude", Exclude->text());
        ini.WriteString("Contents", "Modified", DateTextOrDefault(Modified));
        // An empty password writes no Pwd key, which FormShow later reads as no password.
        if (!pwd->text().isEmpty())
            ini.WriteString("HowTo", "Pwd", QString::fromStdString(ScramblePassword(pwd->text().toStdString())));  // not a path
        ini.WriteString("HowTo", "Rate", QString::number(Compression->value()));
        ini.WriteBool("HowTo", "FullName", IFld->isChecked());
        ini.WriteBool("HowTo", "Folder", Ifldr->isChecked());
        ini.WriteBool("HowTo", "Recurse", RFLD->isChecked());
        ini.WriteBool("HowTo", "Hidden", Hidden->isChecked());
        ini.WriteBool("HowTo", "Move", move->isChecked());
        if (favorite_) {
            // Saving is reached for a loaded favourite only when an id above 0 is checked, so
            // Frequency is 1 to 3 here.
            ini.WriteInteger("Update", "Frequency", UpdateItems->checkedId());
            // With no mode checked, checkedId is -1, and max writes 0 instead.
            ini.WriteInteger("Update", "Mode", std::max(0, ModeItems->checkedId()));
            ini.WriteString("Update", "LastUpdate", DateTextOrDefault(Lastupdate));
        } else {
            if (!keptFrequency_.isNull())
                ini.WriteString("Update", "Frequency", keptFrequency_);
            ini.WriteInteger("Update", "Mode", std::max(0, ModeItems->checkedId()));
            if (!keptLastUpdate_.isNull())
                ini.WriteString("Update", "LastUpdate", keptLastUpdate_);
        }
        // On a failed write, the temporary file goes and the definition stays exactly as it was.
        if (!ini.LastWriteOk()) {
            std::filesystem::remove(platform::PathStdString(temporary), ec);
            return false;
        }
    }
    // The temporary file replaces the definition by rename; if that fails, the temporary file is
    // removed and the old definition remains.
    if (!engine::ReplaceByRename(platform::PathStdString(definitionPath_), platform::PathStdString(temporary))) {
        std::filesystem::remove(platform::PathStdString(temporary), ec);
        return false;
    }
    // The definition is made private after the rename, since it may hold the scrambled password.
    MakeFilePrivate(platform::PathStdString(definitionPath_));
    return true;
}
