/*
 * A dialog that takes a former and a new drive letter and moves every stored path on the former
 * drive onto the new one. The new letter is checked against the drive list when its field loses
 * focus, and again when OK is pressed. OK then refuses drive C, a drive moved onto itself and a
 * former drive without a known root, and only then runs Assignit. Assignit rewrites favourite
 * shortcut targets, the files named in their .Pnq definitions, path and history values in settings
 * and the running recent lists, then has the host form reread its settings. Files or keys it could
 * not write are reported one by one at the end.
 */
#include "explorer/forms/assign_drive_form.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "explorer/window/explorer_window.h"
#include "explorer/host/host_form.h"
#include "operations/core/job_definition.h"
#include "platform/core/settings_key.h"
#include "platform/core/drive_map.h"
#include "platform/core/file_scan.h"
#include "platform/core/ini_file.h"
#include "platform/desktop/mru_file_list.h"
#include "platform/core/reg_ini_file.h"
#include "platform/core/settings_file.h"
#include "platform/core/settings_store.h"
#include "platform/core/shell_link.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"

namespace {

// A one-character field whose validator takes either case; Letter uppercases what was typed, so
// "d" and "D" compare equal.
QLineEdit* LetterField(QWidget* parent, const char* name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaxLength(1);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression("[A-Za-z]"), field));
    field->setFixedWidth(32);
    return field;
}

// Empty when nothing but spaces was typed, which OKClick treats as no drive.
QString Letter(const QLineEdit* field) { return field->text().trimmed().toUpper(); }

void Error(QWidget* owner, const QString& text)
{
    platform::Ui().MessageBox(owner, "Parcelon", text, platform::MsgIcon::Error, platform::mbOK);
}

}  // namespace

TAssignDriveform::TAssignDriveform(QWidget* parent, const QString& mountTable)
    : QDialog(parent), Drive(mountTable), mountTable_(mountTable)
{
    setObjectName("AssignDriveform");
    setWindowTitle("Assign Drive");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(462, 287);

    auto* text = new QLabel("This function is very usefull if you install a \nnew drive on your system.", this);
    text->setObjectName("LMDSimpleLabel1");
    auto* label1 = new QLabel("Former location", this);
    label1->setObjectName("Label1");
    former = LetterField(this, "former");
    auto* label2 = new QLabel("Become", this);
    label2->setObjectName("Label2");
    New = LetterField(this, "New");
    label1->setBuddy(former);
    label2->setBuddy(New);
    OK = new QPushButton("&Ok", this);
    OK->setObjectName("OK");
    Cancel = new QPushButton("Cancel", this);
    Cancel->setObjectName("Cancel");
    Cancel->setDefault(true);

    auto* fields = new QGridLayout;
    fields->addWidget(label1, 0, 0);
    fields->addWidget(former, 0, 1);
    fields->addWidget(label2, 1, 0);
    fields->addWidget(New, 1, 1);
    fields->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OK);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addSpacing(12);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);

    connect(OK, &QPushButton::clicked, this, &TAssignDriveform::OKClick);
    connect(Cancel, &QPushButton::clicked, this, &QDialog::reject);
    New->installEventFilter(this);
    former->setFocus();

    FavoritesFolder = Form1 && !Form1->FavoritesFolder.isEmpty() ? Form1->FavoritesFolder
                                                                  : platform::WorkFolderPaths().favorites;
}

bool TAssignDriveform::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the new letter checks it, unless the dialog is being left with Cancel.
    if (watched == New && event->type() == QEvent::FocusOut && !Letter(New).isEmpty() && !Cancel->hasFocus() &&
        isVisible())
        NewChange();
    // The event is never consumed here, so focus still leaves the field even when NewChange shows
    // an error and calls setFocus.
    return QDialog::eventFilter(watched, event);
}

// Accepts the new letter only when some drive entry starts with it and it is not an optical drive.
// On failure it shows one error, returns focus to the field and returns false so OKClick stops.
bool TAssignDriveform::NewChange()
{
    const QString letter = Letter(New);
    bool found = false;
    const int count = Drive.DriveCount();
    // The loop stops at the first entry whose first character, uppercased, matches the letter.
    for (int i = 0; i < count && !found; ++i)
        found = Drive.DriveAt(i).left(1).toUpper() == letter;
    if (!found) {
        Error(this, "Drive does not exist");
    } else if (platform::DriveMap(mountTable_).IsOptical(letter)) {
        Error(this, "This drive is not a valid drive");
        found = false;
    }
    if (!found)
        New->setFocus();
    return found;
}

void TAssignDriveform::OKClick()
{
    const QString from = Letter(former), to = Letter(New);
    if (from.isEmpty() || to.isEmpty()) {
        Error(this, "No drive");
        (from.isEmpty() ? former : New)->setFocus();
        return;
    }
    // The checks of leaving the field run again: Alt+O presses OK without leaving it.
    if (!NewChange())
        return;
    // "C:" is "/", the prefix of every path; and a drive cannot move onto itself.
    const platform::DriveMap map(mountTable_);
    // Only the former letter's root is looked up. A new letter without a root passes, and Rewrite
    // then moves only "X:" paths and leaves mount paths as they were.
    if (from == "C" || from == to || map.KnownRootOf(from).isEmpty()) {
        Error(this, map.KnownRootOf(from).isEmpty() ? "Drive does not exist" : "This drive is not a valid drive");
        former->setFocus();
        return;
    }
    Assignit();
    accept();
}

// With D at /mnt/d moving to E at /mnt/e: "d:\x" becomes "E:\x", "/mnt/d/x" becomes "/mnt/e/x",
// and "/mnt/dx" stays, because only a following "/" counts as on the drive. An old root of "/" is
// never moved. A new root of "/" drops the prefix, so "/mnt/d/x" becomes "/x".
QString TAssignDriveform::Rewrite(const QString& path, const QString& oldLetter, const QString& oldRoot,
                                  const QString& newLetter, const QString& newRoot)
{
    // A stored Windows path: the drive and ":" must be there, not just a first letter.
    if (path.size() >= 2 && path[1] == ':' && path.left(1).toUpper() == oldLetter)
        return newLetter + path.mid(1);
    if (oldRoot.isEmpty() || oldRoot == "/" || newRoot.isEmpty())
        return path;
    if (path == oldRoot)
        return newRoot;
    if (path.startsWith(oldRoot + "/"))
        return (newRoot == "/" ? QString() : newRoot) + path.mid(oldRoot.size());
    return path;
}

void TAssignDriveform::Assignit()
{
    const QString F = Letter(former), N = Letter(New);
    const platform::DriveMap map(mountTable_);
    // cleanPath strips a trailing slash, so Rewrite tests the prefix "/mnt/d/" and not "/mnt/d//".
    const QString oldRoot = QDir::cleanPath(map.KnownRootOf(F)), newRoot = QDir::cleanPath(map.KnownRootOf(N));
    auto move = [&](const QString& path) { return Rewrite(path, F, oldRoot, N, newRoot); };
    // The wait cursor is restored only after every rewrite, before the errors are shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);

    QStringList refused;
    platform::TFileScan filescan1;
    filescan1.Directory = FavoritesFolder;
    filescan1.FileSpecs = "*.lnk";
    filescan1.Execute();
    for (const QString& shortcut : filescan1.Files()) {
        platform::TPBShellLink link;
        link.FileName = shortcut;
        // A shortcut that fails to load keeps its target, but its definition file is still
        // rewritten below.
        if (link.Load()) {
            const QString target = move(link.Target);
            if (target != link.Target) {
                link.Target = target;
                if (!link.Save())
                    refused << shortcut;
            }
        }
        const QFileInfo info(shortcut);
        // A definition shares its shortcut's base name in the Pnq subfolder, so "Backup.lnk" pairs
        // with "Pnq/Backup.Pnq".
        const QString definition = FavoritesFolder + "/Pnq/" + info.completeBaseName() + ".Pnq";
        if (!QFileInfo::exists(definition))
            continue;
        platform::TIniFile ini(definition);
        bool failed = false;
        auto rewrite = [&](const QString& section, const QString& ident) {
            const QString value = ini.ReadString(section, ident, QString());
            const QString moved = move(value);
            if (moved != value && !ini.WriteString(section, ident, moved))
                failed = true;
        };
        rewrite("Location", "File");
        // The contents keys run from File0 to File(count-1), and DefinitionFileCount reads the
        // count from the definition itself.
        const int count = DefinitionFileCount(ini);
        for (int i = 0; i < count; ++i)
            rewrite("Contents", "File" + QString::number(i));
        // A definition is listed once, however many of its keys failed to write.
        if (failed)
            refused << definition;
    }
    filescan1.Clear();

    // Settings: each value only when it exists, rewritten only when it lies on the old drive.
    auto rewriteValues = [&](platform::HKEY root, const QString& key, const QStringList& names) {
        // A registry error skips the key's remaining values and adds the key to the refused list.
        try {
            platform::TRegistry reg(root);
            if (!reg.KeyExists(key) || !reg.OpenKey(key, false))
                return;
            for (const QString& name : names) {
                // Names that are missing or hold a type other than a string are skipped, never
                // created.
                if (reg.GetDataType(name) != platform::TRegDataType::rdString)
                    continue;
                const QString value = reg.ReadString(name);
                const QString moved = move(value);
                if (moved != value)
                    reg.WriteString(name, moved);
            }
        } catch (const platform::ERegistryException&) {
            refused << key;
        }
    };
    for (const char* group : {"Upload", "Download", "Extract", "Folder"})
        rewriteValues(platform::HKEY_USERS, SettingsSubkey(group), {"Path"});
    QStringList history, recent;
    // Seven of each: P00 to P06 for the path history and F0 to F6 for the recent files.
    for (int i = 0; i <= 6; ++i) {
        history << QString("P%1").arg(i, 2, 10, QChar('0'));
        recent << "F" + QString::number(i);
    }
    rewriteValues(platform::HKEY_USERS, SettingsSubkey("Lastpath"), history);
    rewriteValues(platform::HKEY_USERS, SettingsSubkey("MRU Items"), recent);
    rewriteValues(platform::HKEY_CURRENT_USER, kRecentKey + "\\MRU Items", recent);

    // The running recent lists save themselves over the stored key: they are moved in memory
    // and saved now.
    QList<platform::TMRUFileList*> lists;
    for (QObject* owner : {static_cast<QObject*>(Form1.data()), static_cast<QObject*>(Explorer2.data())})
        if (owner)
            lists << owner->findChildren<platform::TMRUFileList*>();
    for (platform::TMRUFileList* list : lists) {
        // Only lists stored under the recent-files key are moved; the key comparison ignores case.
        if (list->GetRegistryKey().compare(kRecentKey, Qt::CaseInsensitive) != 0)
            continue;
        const QStringList items = list->Items();
        list->Clear();
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            list->AddItem(move(*it));
        // Saving now writes the moved items over the stored key before the list could save its old
        // entries back over it.
        list->Save();
    }
    // The running program takes the moved folders; what the user declined at start-up (the file
    // types) stays declined.
    if (Form1)
        Form1->ReadSettings();
    QApplication::restoreOverrideCursor();
    // Each refused file or key gets its own message box, in the order the failures happened.
    for (const QString& file : refused)
        Error(this, "File is read-only\n" + file);
}
