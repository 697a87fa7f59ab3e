/*
 * A one-line console window that takes DOS-style commands: a read-only prompt that shows the
 * current folder, an input line, and two buttons. Enter passes the line to analyse, which splits
 * it into words (a quoted text stays one word). ZIP, PKZIP, UNZIP and PKUNZIP go through ZipIt on
 * the Zip member; other words go to ChangeLine for drive letters, CD, DIR, MD and EXIT. Zip
 * library callbacks write progress to the line and pump events, so Esc can set AbortRequested,
 * while busy_ blocks new commands and holds back a close until ZipIt returns. Geometry and the
 * last folder are read from settings on first show and written on close, and the explorer window
 * is hidden and restored around the console's life when RestoreExplorer is set.
 */
#include "explorer/console_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QUrl>

#include "explorer/explorer_link.h"
#include "explorer/host_form.h"
#include "platform/settings_key.h"
#include "operations/dropped_files.h"
#include "operations/word_parser_configs.h"
#include "operations/zip_result.h"
#include "platform/drive_map.h"
#include "platform/launcher.h"
#include "platform/name_lookup.h"
#include "platform/settings_file.h"
#include "platform/settings_store.h"
#include "platform/ui_service.h"
#include "platform/work_folders.h"
#include "platform/help_file.h"

using platform::HKEY_USERS;
using platform::TRegistry;

// Enter and Escape go only to the callbacks and never reach QLineEdit; with no callback set, the
// key is simply swallowed. Every other key edits as usual.
void TConsoleLine::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (OnEnter)
            OnEnter();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        if (OnEscape)
            OnEscape();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TConsoleLine::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are taken; text drags keep the line edit's own handling.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QLineEdit::dragEnterEvent(event);
}

void TConsoleLine::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QLineEdit::dragMoveEvent(event);
}

void TConsoleLine::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        QLineEdit::dropEvent(event);
        return;
    }
    // The dropped URLs become local paths for OnFilesDropped; the drop is accepted even when no
    // callback is set.
    const QStringList files = DroppedLocalFiles(event->mimeData());
    event->acceptProposedAction();
    if (OnFilesDropped)
        OnFilesDropped(files);
}

namespace {

const QString kCommandKey = SettingsSubkey("Command");
const QString kFolderKey = SettingsSubkey("Folder");

// Empty for a missing key, a value that is not a string, or a registry exception, so callers treat
// empty as not stored.
QString ReadSetting(const QString& key, const QString& name)
{
    try {
        TRegistry reg(HKEY_USERS);
        if (!reg.OpenKeyReadOnly(key) || reg.GetDataType(name) != platform::TRegDataType::rdString)
            return {};
        return reg.ReadString(name);
    } catch (const platform::ERegistryException&) {
        return {};
    }
}

// Dropped names are quoted so that Words keeps a name with blanks as one word.
QString Quoted(const QString& name) { return "\"" + name + "\""; }

// A typed folder with "\" or "/" between its parts.
QString Native(QString path) { return path.replace('\\', '/'); }

// "/a/b" gives "/a", "/a" gives "/" (the cut is at index 0), and "/" stays "/"; a name without any
// "/" also gives "/".
QString Parent(const QString& folder)
{
    if (folder == "/")
        return folder;
    const qsizetype cut = folder.lastIndexOf('/');
    return cut <= 0 ? QString("/") : folder.left(cut);
}

}  // namespace

Tcommand::Tcommand(QWidget* parent) : QWidget(parent)
{
    setObjectName("command");
    platform::SetHelpContext(this, 10);
    setWindowTitle("Parcelon Command line");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const QString style = "QLineEdit { background: black; color: white; border: none; font-family: monospace; }";

    // The prompt reads "C:>" until SetFolder replaces it. It is read-only and takes no focus, so
    // all typing goes to Line.
    Edit1 = new QLineEdit("C:>", this);
    Edit1->setObjectName("Edit1");
    Edit1->setReadOnly(true);
    Edit1->setMaxLength(4096);
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit1->setStyleSheet(style);
    Line = new TConsoleLine(this);
    Line->setObjectName("Line");
    Line->setStyleSheet(style);
    Line->setAcceptDrops(true);
    // Enter and Escape both go through LineKeyPress, which sorts them.
    Line->OnEnter = [this] { LineKeyPress(Qt::Key_Return); };
    Line->OnEscape = [this] { LineKeyPress(Qt::Key_Escape); };
    Line->OnFilesDropped = [this](const QStringList& files) { FilesDropped(files); };
    ExplorerButton = new QToolButton(this);
    ExplorerButton->setObjectName("oxForm1E");
    ExplorerButton->setText("E");
    ExplorerButton->setToolTip("Explorer");
    ExplorerButton->setFocusPolicy(Qt::NoFocus);
    HelpButton = new QToolButton(this);
    HelpButton->setObjectName("oxForm1Help");
    HelpButton->setText("?");
    HelpButton->setFocusPolicy(Qt::NoFocus);
    // The E button opens the home folder, not the prompt's folder.
    connect(ExplorerButton, &QToolButton::clicked, this, [] { platform::Launch().Open(platform::HomeFolder()); });
    connect(HelpButton, &QToolButton::clicked, this, [this] { platform::ShowHelp(this, 10); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(Edit1);
    row->addWidget(Line, 1);
    row->addWidget(ExplorerButton);
    row->addWidget(HelpButton);
    setStyleSheet("Tcommand { background: black; }");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);

    ConfigureForConsole(FParse1);
    Zip.Compression = 6;
    Zip.StoredExtensions = ".ZIP;.LZH;.ARC;.ARJ;.ZOO";
    ConnectZip();

    // Geometry: the width always reaches the screen's right edge.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    // Defaults are the screen's left edge, 40 px below its top, and 51 px high. Stored values are
    // used only when HLeft is non-empty, and a stored height under 30 becomes 30.
    int left = screen.left(), top = screen.top() + 40, height = 51;
    if (!ReadSetting(kCommandKey, "HLeft").isEmpty()) {
        left = ReadSetting(kCommandKey, "HLeft").toInt();
        top = ReadSetting(kCommandKey, "HTop").toInt();
        height = qMax(30, ReadSetting(kCommandKey, "HHeight").toInt());
    }
    // left keeps at least about 200 px of screen to its right, and top keeps 30 px below it; the
    // width then runs from left to the right edge. On a screen spanning 0..1919 with left 100, the
    // width is 1820.
    left = qBound(screen.left(), left, screen.right() - 200);
    top = qBound(screen.top(), top, screen.bottom() - 30);
    setGeometry(left, top, screen.right() + 1 - left, height);
    // The prompt gets a 24 px minimum height only in a window taller than 40 px.
    Edit1->setMinimumHeight(height > 40 ? 24 : 0);

    platform::WorkFolders folders;
    // The work folders supply the zip temp path and the favorites folder that FormShow steers away
    // from.
    platform::EnsureWorkFolders(&folders);
    Zip.TempPath = folders.temp.toStdString();
    FavoritesFolder = folders.favorites;
}

// The destructor saves the geometry again, so the position is written even when FormClose did not
// run.
Tcommand::~Tcommand() { SaveGeometry(); }

void Tcommand::ConnectZip()
{
    auto name = [](const ziplib::TZipLibFileStats& s) { return QString::fromStdString(s.FileName); };
    // Each file event shows its verb and file name on the input line, then lets events run through
    // ZipEvent.
    Zip.OnAdding = [this, name](const ziplib::TZipLibFileStats& s) {
        ShowLine("Adding " + name(s));
        ZipEvent();
    };
    Zip.OnDeleting = [this, name](const ziplib::TZipLibFileStats& s) {
        ShowLine("Deleteting " + name(s));
        ZipEvent();
    };
    Zip.OnUpdating = [this, name](const ziplib::TZipLibFileStats& s) {
        ShowLine("Updating " + name(s));
        ZipEvent();
    };
    Zip.OnExtracting = [this, name](const ziplib::TZipLibFileStats& s) {
        ShowLine("Extracting " + name(s));
        ZipEvent();
    };
    // The previous " [n %]" suffix is cut before the new one is added, so "Adding a.txt [40 %]"
    // becomes "Adding a.txt [55 %]" rather than growing.
    Zip.OnStatus = [this](const ziplib::TZipLibFileStats& s) {
        QString text = Line->text();
        const qsizetype bracket = text.lastIndexOf(" [");
        if (bracket >= 0)
            text.truncate(bracket);
        ShowLine(text + " [" + QString::number(s.PercentDone) + " %]");
        ZipEvent();
    };
    // Only Yes replies 1. No and Cancel both reply 0, and any answer that is neither Yes nor No
    // also aborts the whole operation.
    Zip.OnReplace = [this](ziplib::TZipLibReplace& r) {
        const QString file = QString::fromStdString(r.FileName);
        ShowLine("Replacing " + file);
        const int answer = platform::Ui().MessageBox(this, "Parcelon",
                                                     "File " + file + " already exists\ndo you want to replace it",
                                                     platform::MsgIcon::Error, platform::mbYesNoCancel);
        r.Reply = answer == platform::mrYes ? 1 : 0;
        if (answer != platform::mrYes && answer != platform::mrNo)
            Zip.AbortRequested = true;
        ZipEvent();
    };
    // Any answer but OK aborts the operation.
    Zip.OnNewdisk = [this](int disk) {
        if (platform::Ui().MessageBox(nullptr, "Parcelon", "Please insert disk # " + QString::number(disk),
                                      platform::MsgIcon::Information, platform::mbOKCancel) != platform::mrOk)
            Zip.AbortRequested = true;
    };
}

void Tcommand::ShowLine(const QString& text) { Line->setText(text); }

// Every zip library event lets the window breathe, so Esc (and only Esc) reaches the console
// while the operation runs.
void Tcommand::ZipEvent()
{
    if (OnZipEvent)
        OnZipEvent();
    QCoreApplication::processEvents();
}

// Drops the trailing ">" of the prompt; the initial "C:>" gives "C:".
QString Tcommand::Folder() const
{
    QString prompt = Edit1->text();
    if (prompt.endsWith('>'))
        prompt.chop(1);
    return prompt;
}

// Sizes the prompt to its text plus 12 px and makes the folder the process's current one, without
// checking that it exists; ChangeFolder does that check.
void Tcommand::SetFolder(const QString& folder)
{
    Edit1->setText(folder + ">");
    Edit1->setFixedWidth(Edit1->fontMetrics().horizontalAdvance(Edit1->text()) + 12);
    QDir::setCurrent(folder);
}

// The path is cleaned first. When it is empty, not a folder, or cannot be made current, false is
// returned and the prompt is left as it was.
bool Tcommand::ChangeFolder(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty() || !QFileInfo(clean).isDir() || !QDir::setCurrent(clean))
        return false;
    SetFolder(clean);
    return true;
}

// "C" is "/", where nobody works: as a current folder it is the home folder. Other letters
// are their volumes' mount roots.
QString Tcommand::DriveRoot(const QString& letter) const
{
    // An unknown letter gives an empty root, which changeTo treats as a failure.
    const platform::DriveMap drives;
    const QString root = drives.RootOf(letter);
    if (root == "/")
        return platform::WorkingFolderForDriveRoot();
    return root;
}

// The root of the drive that holds the prompt's folder: the upper limit for ".." and the base for
// paths that start with "/".
QString Tcommand::DriveRootOfPrompt() const
{
    const platform::DriveMap drives;
    return drives.RootOf(drives.LetterOf(Folder()));
}

void Tcommand::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // shown_ makes FormShow run on the first show only, not when OpenCommandConsole shows the
    // window again.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tcommand::FormShow()
{
    // Stop here pairs with the Start at the end of FormClose.
    if (Form1)
        Form1->Stop();
    QString path = ReadSetting(kFolderKey, "Path");
    if (!path.isEmpty()) {
        const platform::DriveMap drives;
        // The stored path is turned into a native path by the drive map. A folder inside the
        // favorites folder is replaced by its drive's root, so the console never starts there.
        path = QDir::cleanPath(drives.ToNative(path));
        if (path == FavoritesFolder || path.startsWith(FavoritesFolder + "/"))
            path = DriveRoot(drives.LetterOf(path));
        if (QFileInfo(path).isDir())
            SetFolder(path);
    }
    // When nothing valid was stored, the process's current folder is used.
    if (Folder().isEmpty() || !QFileInfo(Folder()).isDir())
        SetFolder(QDir::currentPath());
    QDir::setCurrent(Folder());
    // Hidden only when OpenCommandConsole found the explorer visible; FormClose restores it.
    if (RestoreExplorer && Form1 && Form1->Explorer())
        Form1->Explorer()->Window()->hide();
    Line->setFocus();
}

void Tcommand::SaveGeometry()
{
    try {
        platform::settings::Batch batch;
        TRegistry reg(HKEY_USERS);
        // The key is created when missing; if it cannot be opened, nothing is written.
        if (!reg.OpenKey(kCommandKey, true))
            return;
        reg.WriteString("HLeft", QString::number(x()));
        reg.WriteString("HTop", QString::number(y()));
        reg.WriteString("HHeight", QString::number(height()));
        reg.WriteString("HWidth", QString::number(width()));
    } catch (const platform::ERegistryException&) {
        // A settings file that cannot be written costs the position, nothing more.
    }
}

void Tcommand::closeEvent(QCloseEvent* event)
{
    // Never freed inside a zip library callback: the running operation is stopped first and
    // the window closes when it has returned.
    if (busy_) {
        Zip.AbortRequested = true;
        closePending_ = true;
        event->ignore();
        return;
    }
    // FormClose runs only on a close that goes ahead, so the folder is stored and the explorer
    // restored once.
    FormClose();
    QWidget::closeEvent(event);
}

void Tcommand::FormClose()
{
    SaveGeometry();
    try {
        TRegistry reg(HKEY_USERS);
        if (reg.OpenKey(kFolderKey, true))
            reg.WriteString("Path", Folder());
    } catch (const platform::ERegistryException&) {
        // A folder that cannot be stored (a name with a line break) is not remembered.
    }
    if (RestoreExplorer && Form1 && Form1->Explorer())
        Form1->Explorer()->Restore();
    if (Form1)
        Form1->Start();
}

void Tcommand::LineKeyPress(int key)
{
    // Esc only sets the flag the zip library polls. Return is ignored while busy_, which also
    // stops a second command from starting through the processEvents in ZipEvent.
    if (key == Qt::Key_Escape) {
        Zip.AbortRequested = true;
        return;
    }
    if (key != Qt::Key_Return || busy_)
        return;
    analyse(Line->text());
}

void Tcommand::FilesDropped(const QStringList& files)
{
    // Dropped names are added only to a line that already holds text, each one quoted; on an empty
    // line, or while an operation runs, the drop beeps.
    if (Line->text().trimmed().isEmpty() || busy_) {
        platform::Ui().Beep();
        return;
    }
    QString text = Line->text();
    for (const QString& f : files)
        text += " " + Quoted(f);
    Line->setText(text);
    Line->setCursorPosition(int(text.size()));
}

// The parser's words, except that a text in double quotes is one word as typed (names with
// blanks, and dropped names).
QStringList Tcommand::Words(const QString& line)
{
    // `zip "my files.zip" a.txt` parses "zip ", then adds "my files.zip" whole, then parses "
    // a.txt". An unclosed quote runs to the end of the line, and an empty "" adds nothing.
    QStringList words;
    auto parse = [&](const QString& part) {
        FParse1.SetText(part.toStdString());
        for (std::string w = FParse1.GetNextWord(); !w.empty(); w = FParse1.GetNextWord())
            words << QString::fromStdString(w);
    };
    qsizetype at = 0;
    while (at < line.size()) {
        const qsizetype open = line.indexOf('"', at);
        if (open < 0) {
            parse(line.mid(at));
            break;
        }
        parse(line.mid(at, open - at));
        qsizetype close = line.indexOf('"', open + 1);
        if (close < 0)
            close = line.size();
        const QString quoted = line.mid(open + 1, close - open - 1);
        if (!quoted.isEmpty())
            words << quoted;
        at = close + 1;
    }
    return words;
}

void Tcommand::analyse(const QString& line)
{
    if (busy_)
        return;
    // The process folder is the prompt's before every command: other windows may have moved it.
    const bool inFolder = QDir::setCurrent(Folder());
    const QStringList words = Words(line);
    if (words.isEmpty())
        return;
    const QString first = words.first().toUpper();
    if (first == "ZIP" || first == "PKZIP" || first == "UNZIP" || first == "PKUNZIP") {
        // A prompt folder that cannot be made current blocks only the zip commands; folder
        // commands still run.
        if (!inFolder) {
            ShowLine("***error***");
            return;
        }
        Operation.clear();
        // Both UNZIP and PKUNZIP end in UNZIP. Operation is cleared so the previous command's
        // choice does not carry over.
        UnzipMode = first.endsWith("UNZIP");
        ZipIt(words.mid(1));
        return;
    }
    ChangeLine(words);
}

void Tcommand::ChangeLine(const QStringList& words)
{
    const QString first = words.first();
    const QString command = first.toUpper();
    const QString F = Folder();
    bool tried = true;
    bool ok = false;
    bool startExplorer = false;

    // Tried in this order: a single letter goes to its drive's root; "../x" to x beside the
    // prompt's folder (/home/u with "../v" gives /home/v); ".." to the parent, though at "/" or
    // the drive root it succeeds without moving; a leading "/" goes below the drive root; anything
    // else is relative to the prompt.
    auto changeTo = [&](const QString& argument) {
        const QString arg = Native(argument);
        if (arg.size() == 1 && arg[0].isLetter()) {
            const QString root = DriveRoot(arg);
            return !root.isEmpty() && ChangeFolder(root);
        }
        if (arg.startsWith("../"))
            return ChangeFolder(Parent(F) + "/" + arg.mid(3));
        if (arg == "..")  // a drive's root is as far up as it goes
            return F == "/" || F == DriveRootOfPrompt() || ChangeFolder(Parent(F));
        if (arg.startsWith('/'))
            return ChangeFolder(DriveRootOfPrompt() + arg);
        return ChangeFolder(F + "/" + arg);
    };

    if (command == "EXIT") {
        close();
        return;
    }
    if (command == "MD") {
        if (words.size() < 2) {
            tried = false;
        } else {
            // mkdir fails on an existing folder, so MD then reports an error and does not enter
            // it.
            const QString made = QDir::cleanPath(F + "/" + Native(words[1]));
            ok = QDir().mkdir(made) && ChangeFolder(made);
        }
    } else if (command == "CD" || command == "DIR") {
        if (words.size() < 2) {
            // CD or DIR alone opens a folder picker; cancelling it (an empty result) counts as
            // success and changes nothing.
            const QString picked = platform::Ui().PickFolder(this, "Browse", F);
            ok = picked.isEmpty() || ChangeFolder(picked);
        } else {
            // startExplorer is set when the second word is DIR; the launcher opens the new folder
            // only after the change succeeds.
            startExplorer = words[1].toUpper() == "DIR";
            ok = changeTo(words[1]);
        }
    } else if (first.size() == 1 && first[0].isLetter()) {
        ok = changeTo(first);
    } else if (command.startsWith("CD\\") || command.startsWith("CD/")) {
        ok = ChangeFolder(DriveRootOfPrompt() + "/" + Native(first.mid(3)));
    } else if (command.startsWith("CD") && words.size() >= 2) {
        ok = changeTo(words[1]);
    } else {
        tried = false;
    }
    // An unrecognised command leaves the line as typed; a recognised one clears it on success or
    // shows "***error***".
    if (!tried)
        return;
    ShowLine(ok ? QString() : QString("***error***"));
    Line->setCursorPosition(0);
    if (ok && startExplorer)
        platform::Launch().Open(Folder());
}

bool Tcommand::ExtractOPeration(const QString& switches)
{
    // Letters are read without regard to case, and the last operation letter wins: "-au" gives
    // update. The result is always true.
    for (qsizetype i = 0; i < switches.size(); ++i) {
        switch (switches[i].toLower().unicode()) {
        case 'a': Operation = "add"; break;
        case 'f': Operation = "refresh"; break;
        case 'u': Operation = "update"; break;
        case 'd': Operation = "delete"; break;
        case 'v': Operation = "view"; break;
        case 'm': Zip.MoveFiles = true; break;
        case 'r': Zip.Recurse = true; break;
        case 'p': Zip.UsePaths = true; break;
        case '&':
            // A "c" right after "&" also turns on ClearDisks; the c is then read again on its own,
            // which the default case ignores.
            Zip.MultidiskMode = true;
            if (i + 1 < switches.size() && switches[i + 1].toLower() == 'c')
                Zip.ClearDisks = true;
            break;
        default: break;
        }
    }
    return true;
}

void Tcommand::ExtractUnzipOPeration(const QString& switches)
{
    for (const QChar c : switches.toLower()) {
        switch (c.unicode()) {
        case 'f': Operation = "refresh"; break;
        case 'n': Operation = "update"; break;
        case 'd': Zip.UsePaths = true; break;
        case 'v': Operation = "view"; break;
        case 'o': AskBeforeReplace = false; break;
        default: break;
        }
    }
}

bool Tcommand::TestDrive(const QString& letter)
{
    // Events run on each try, so the window stays responsive while the "Drive not ready" loop
    // repeats.
    QCoreApplication::processEvents();
    const platform::DriveMap drives;
    return !drives.RootOf(letter).isEmpty();
}

void Tcommand::ZipIt(const QStringList& words)
{
    // Every Zip option is reset before the switches are read, so nothing carries over from the
    // last command.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Zip.ZipFileName.clear();
    Zip.MoveFiles = Zip.Recurse = Zip.IncludeDirectoryEntries = Zip.UsePaths = false;
    Zip.MultidiskMode = Zip.ClearDisks = false;
    Zip.FilesToProcess.clear();
    Zip.ExtractDirectory.clear();
    Zip.Overwrite = ziplib::xowAsk;
    AskBeforeReplace = true;

    QString archive;
    bool valid = true;
    for (const QString& w : words) {
        // A word starting with "-" is switches, except a lone "-" or `-"`. Switches after the
        // archive name make the command invalid. The first other word is the archive; the rest are
        // files, with native separators.
        if (w.startsWith('-') && w.size() > 1 && !w.startsWith("-\"")) {
            if (!archive.isEmpty()) {
                valid = false;
                break;
            }
            if (UnzipMode)
                ExtractUnzipOPeration(w.mid(1));
            else
                ExtractOPeration(w.mid(1));
        } else if (archive.isEmpty()) {
            archive = w;
        } else {
            Zip.FilesToProcess.push_back(Native(w).toStdString());
        }
    }
    if (!valid || archive.isEmpty()) {
        QApplication::restoreOverrideCursor();
        platform::Ui().MessageBox(this, "Parcelon", "Error in Zip definition", platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    // Kept so that a failed command can be put back on the line for editing.
    const QString typed = Line->text();

    // An archive named on a drive letter waits for that drive.
    QString path = archive;
    // For an "X:..." name, the user is asked again and again until the drive is found or they
    // cancel; the wait cursor is lifted during each message box.
    if (archive.size() >= 2 && archive[1] == ':' && archive[0].isLetter()) {
        while (!TestDrive(archive.left(1))) {
            QApplication::restoreOverrideCursor();
            const int answer = platform::Ui().MessageBox(this, "Parcelon", "Drive not ready", platform::MsgIcon::Error,
                                                         platform::mbOKCancel);
            if (answer != platform::mrOk)
                return;
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        path = platform::DriveMap().ToNative(archive);
    } else {
        path = Native(archive);
    }
    Zip.ZipFileName = path.toStdString();

    int result = 0;
    // busy_ covers the library calls; closeEvent defers any close while it is set.
    busy_ = true;
    if (!UnzipMode) {
        if (Operation.isEmpty())
            Operation = "add";
        ShowLine({});
        // With no files named, every operation but delete works on "*.*"; refresh then clears that
        // list and calls Add with mode 1.
        if (Zip.FilesToProcess.empty() && Operation != "delete")
            Zip.FilesToProcess.push_back("*.*");
        if (Operation == "add")
            result = Zip.Add(0);
        else if (Operation == "refresh") {
            Zip.FilesToProcess.clear();
            result = Zip.Add(1);
        } else if (Operation == "update")
            result = Zip.Add(2);
        else if (Operation == "delete")
            result = Zip.Delete();
        else if (Operation == "view")
            result = ViewZip(path);
    } else {
        ShowLine({});
        if (Operation.isEmpty())
            Operation = "all";
        if (Operation == "view") {
            result = ViewZip(path);
        } else {
            Zip.Overwrite = AskBeforeReplace ? ziplib::xowAsk : ziplib::xowAlways;
            // The extract modes 0, 1 and 2 stand for all, refresh and update, as Add's modes do
            // for add, refresh and update.
            result = Zip.Extract(Operation == "all" ? 0 : Operation == "refresh" ? 1 : 2);
        }
    }
    busy_ = false;
    QApplication::restoreOverrideCursor();

    // A failure is reported by ShowZipResult, and the typed command is put back on the line.
    if (result != 0) {
        ShowZipResult(result, archive.toStdString());
        ShowLine(typed);
    } else {
        ShowLine({});
        if (Operation != "view") {
            QString text;
            if (UnzipMode)
                text = "File " + archive + " has been unziped";
            else if (Operation == "delete")
                text = "File(s) has been deleted";
            else
                text = "File " + archive + " has been " +
                       (Operation == "add" ? "created" : Operation == "update" ? "updated" : "refreshed");
            platform::Ui().MessageBox(this, "Parcelon", text, platform::MsgIcon::Information, platform::mbOK);
        }
    }
    // A close asked for during the operation, or set by ViewZip, takes place now.
    if (closePending_) {
        closePending_ = false;
        close();
    }
}

int Tcommand::ViewZip(const QString& name)
{
    QString full = name;
    // A name with no dot gets ".ZIP" and is looked up without regard to case; a name with no "/"
    // is taken from the prompt's folder. "docs" in /home/u becomes /home/u/docs.zip when that file
    // exists.
    if (!QFileInfo(full).fileName().contains('.')) {
        full += ".ZIP";
        const QString found = platform::FindFileNoCase(full);
        if (!found.isEmpty())
            full = found;
    }
    if (!full.contains('/'))
        full = Folder() + "/" + full;
    full = QFileInfo(full).absoluteFilePath();
    // Reported as a missing archive of the other commands is; the console stays.
    if (!QFileInfo(full).isFile())
        return ziplib::zrNotFound;
    // The archive opens in the explorer. The console closes once ZipIt returns, and
    // RestoreExplorer makes FormClose bring the explorer back.
    ExplorerLink* explorer = Form1 ? Form1->Explorer() : nullptr;
    if (explorer)
        explorer->OpenArchive(full);
    RestoreExplorer = true;
    closePending_ = true;
    return 0;
}

namespace {
// The QPointer becomes null when the WA_DeleteOnClose window is destroyed, so the next call
// creates a new console.
QPointer<Tcommand> command;  // the open console
}  // namespace

void OpenCommandConsole(TForm1& host)
{
    // A console that is already open is only brought to the front.
    if (command) {
        command->show();
        command->raise();
        command->activateWindow();
        return;
    }
    command = new Tcommand;
    // A new console starts in the process's current folder; on the first show, FormShow may
    // replace that with the stored folder.
    command->SetFolder(QDir::currentPath());
    command->Line->setCursorPosition(0);
    QWidget* explorer = host.Explorer() ? host.Explorer()->Window() : nullptr;
    // Set only when the explorer is visible and not minimized, so a hidden explorer stays hidden
    // afterwards.
    command->RestoreExplorer = explorer && explorer->isVisible() && !explorer->isMinimized();
    command->show();
    command->raise();
    command->activateWindow();
}

void AddCommandConsoleShortcut(TForm1& host, QWidget* window)
{
    // Ctrl+Alt+K works anywhere in the application; the action belongs to window and calls the
    // host's commandline1Click.
    auto* key = new QAction(window);
    key->setObjectName("CommandLineKey");
    key->setShortcut(QKeySequence("Ctrl+Alt+K"));
    key->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(key, &QAction::triggered, &host, &TForm1::commandline1Click);
    window->addAction(key);
}
