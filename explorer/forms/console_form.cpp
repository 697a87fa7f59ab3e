/*
 * Wraps the console interpreter in a window: TConsoleLine turns Enter, Esc and dropped files into
 * callbacks, Tcommand routes them to LineKeyPress and FilesDropped, and the interpreter calls back
 * through the IConsoleScreen methods to show its prompt and line, wait, breathe, close or open
 * things. Position and size come from the Command settings key at construction and go back on
 * close and destruction; the folder is read from the Folder key on first show and stored on close.
 * While the console is open the host is stopped and, when RestoreExplorer is set, the explorer is
 * hidden; closing restarts the host and restores it. One console at a time is kept in a guarded
 * pointer.
 */
#include "explorer/forms/console_form.h"
#include "platform/core/raw_path.h"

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

#include "explorer/host/explorer_link.h"
#include "explorer/host/host_form.h"
#include "platform/core/settings_key.h"
#include "operations/core/dropped_files.h"
#include "platform/core/drive_map.h"
#include "platform/desktop/launcher.h"
#include "platform/core/settings_file.h"
#include "platform/core/settings_store.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"
#include "platform/desktop/help_file.h"

using platform::HKEY_USERS;
using platform::TRegistry;

void TConsoleLine::keyPressEvent(QKeyEvent* event)
{
    // Enter and Esc are consumed here and never reach QLineEdit, so its own handling of them (such
    // as returnPressed) does not run.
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
    // Only URL drags are taken over; plain text drags fall through to QLineEdit's usual insert at
    // the cursor.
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
    // The action is accepted whatever DroppedLocalFiles returns; OnFilesDropped decides what to do
    // with the list.
    const QStringList files = DroppedLocalFiles(event->mimeData());
    event->acceptProposedAction();
    if (OnFilesDropped)
        OnFilesDropped(files);
}

namespace {

const QString kCommandKey = SettingsSubkey("Command");
const QString kFolderKey = SettingsSubkey("Folder");

// Gives an empty string when the key cannot be opened, the value is not a string or the settings
// layer throws, so callers treat empty as not stored.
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

QString Quoted(const QString& name) { return "\"" + name + "\""; }

}  // namespace

Tcommand::Tcommand(QWidget* parent) : QWidget(parent)
{
    setObjectName("command");
    platform::SetHelpContext(this, 10);
    setWindowTitle("Parcelon Command line");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    const QString style = "QLineEdit { background: black; color: white; border: none; font-family: monospace; }";

    // The prompt reads "C:>" until the interpreter calls ShowPrompt; it is read-only and never
    // takes focus, so keystrokes always land in Line.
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
    // Enter and Esc both reach LineKeyPress as Qt key codes; drops go to FilesDropped.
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
    // E opens the home folder through the desktop launcher, not the console's current folder.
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

    // Geometry: the width always reaches the screen's right edge.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1024, 768);
    // Defaults are the screen's left edge, 40 pixels below its top, 51 high. Only the presence of
    // HLeft decides whether HTop and HHeight are read; a missing one reads as 0, and the height is
    // then raised to 30.
    int left = screen.left(), top = screen.top() + 40, height = 51;
    if (!ReadSetting(kCommandKey, "HLeft").isEmpty()) {
        left = ReadSetting(kCommandKey, "HLeft").toInt();
        top = ReadSetting(kCommandKey, "HTop").toInt();
        height = qMax(30, ReadSetting(kCommandKey, "HHeight").toInt());
    }
    // Clamping keeps at least 200 pixels of width on screen: on a 1024x768 screen at the origin a
    // stored left of 1000 becomes 823, and the width 1023 + 1 - 823 = 201.
    left = qBound(screen.left(), left, screen.right() - 200);
    top = qBound(screen.top(), top, screen.bottom() - 30);
    setGeometry(left, top, screen.right() + 1 - left, height);
    // Edit1 gets a 24-pixel minimum only when the window is taller than 40; otherwise the layout
    // may shrink it freely.
    Edit1->setMinimumHeight(height > 40 ? 24 : 0);

    // EnsureWorkFolders supplies the temp folder given to the zip object and the favourites folder
    // FormShow compares the stored path against.
    platform::WorkFolders folders;
    platform::EnsureWorkFolders(&folders);
    interpreter_.Zip.TempPath = platform::PathStdString(folders.temp);
    FavoritesFolder = folders.favorites;
}

// Geometry is saved here and in FormClose; with WA_DeleteOnClose a normal close writes it twice.
Tcommand::~Tcommand() { SaveGeometry(); }

void Tcommand::ShowPrompt(const QString& folder)
{
    Edit1->setText(folder + ">");
    // The prompt is sized to its text plus 12 pixels, so Line, with stretch 1, takes all the
    // remaining width.
    Edit1->setFixedWidth(Edit1->fontMetrics().horizontalAdvance(Edit1->text()) + 12);
}

QString Tcommand::LineText() const { return Line->text(); }

void Tcommand::ShowLine(const QString& text) { Line->setText(text); }

void Tcommand::LineToStart() { Line->setCursorPosition(0); }

void Tcommand::SetWaiting(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Every zip library event lets the window breathe, so Esc (and only Esc) reaches the console
// while the operation runs.
void Tcommand::Breathe()
{
    if (OnZipEvent)
        OnZipEvent();
    QCoreApplication::processEvents();
}

void Tcommand::Close() { close(); }

void Tcommand::OpenFolder(const QString& folder) { platform::Launch().Open(folder); }

// The console goes once the explorer lists the archive, and brings the explorer back then.
void Tcommand::ListArchive(const QString& path)
{
    // Form1 may be null or have no explorer; RestoreExplorer is set regardless, so FormClose will
    // restore the explorer if it exists then.
    if (ExplorerLink* explorer = Form1 ? Form1->Explorer() : nullptr)
        explorer->OpenArchive(path);
    RestoreExplorer = true;
}

void Tcommand::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // shown_ makes FormShow run once; later shows, such as OpenCommandConsole bringing an existing
    // console forward, keep the current folder.
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void Tcommand::FormShow()
{
    if (Form1)
        Form1->Stop();
    // A stored path inside FavoritesFolder is replaced by the root of the drive DriveMap gives for
    // it; a result that is not an existing folder is dropped.
    QString path = ReadSetting(kFolderKey, "Path");
    if (!path.isEmpty()) {
        const platform::DriveMap drives;
        path = QDir::cleanPath(drives.ToNative(path));
        if (path == FavoritesFolder || path.startsWith(FavoritesFolder + "/"))
            path = interpreter_.DriveRoot(drives.LetterOf(path));
        if (QFileInfo(path).isDir())
            SetFolder(path);
    }
    // When nothing usable was restored the process's current directory is used; then the process's
    // current directory is moved to Folder(), so relative paths resolve there.
    if (Folder().isEmpty() || !QFileInfo(Folder()).isDir())
        SetFolder(QDir::currentPath());
    QDir::setCurrent(Folder());
    if (RestoreExplorer && Form1 && Form1->Explorer())
        Form1->Explorer()->Window()->hide();
    Line->setFocus();
}

void Tcommand::SaveGeometry()
{
    try {
        platform::settings::Batch batch;
        TRegistry reg(HKEY_USERS);
        // A key that cannot be opened leaves the stored position as it was.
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
    if (interpreter_.DeferClose()) {
        event->ignore();
        return;
    }
    // FormClose saves and restarts the host before the base handler accepts the close, after which
    // WA_DeleteOnClose deletes the window.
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
    // The explorer is restored only when RestoreExplorer was set; Start matches the Stop done in
    // FormShow.
    if (RestoreExplorer && Form1 && Form1->Explorer())
        Form1->Explorer()->Restore();
    if (Form1)
        Form1->Start();
}

void Tcommand::LineKeyPress(int key)
{
    // Esc aborts at any time, even while Busy; Enter is ignored while busy, so a second command
    // never starts inside a running one.
    if (key == Qt::Key_Escape) {
        interpreter_.Abort();
        return;
    }
    if (key != Qt::Key_Return || Busy())
        return;
    interpreter_.analyse(Line->text());
}

void Tcommand::FilesDropped(const QStringList& files)
{
    // Drops onto an empty line beep: a command must be typed first. Each file is appended after a
    // space in double quotes and the cursor moves to the end, so "copy" plus /tmp/a b becomes copy
    // "/tmp/a b".
    if (Line->text().trimmed().isEmpty() || Busy()) {
        platform::Ui().Beep();
        return;
    }
    QString text = Line->text();
    for (const QString& f : files)
        text += " " + Quoted(f);
    Line->setText(text);
    Line->setCursorPosition(int(text.size()));
}

namespace {
// QPointer clears itself when the WA_DeleteOnClose window is deleted, so the next call builds a
// fresh console.
QPointer<Tcommand> command;  // the open console
}  // namespace

void OpenCommandConsole(TForm1& host)
{
    if (command) {
        command->show();
        command->raise();
        command->activateWindow();
        return;
    }
    command = new Tcommand;
    // A new console starts on the process's current folder; FormShow, on first show, may replace
    // it with the stored one.
    command->SetFolder(QDir::currentPath());
    command->Line->setCursorPosition(0);
    QWidget* explorer = host.Explorer() ? host.Explorer()->Window() : nullptr;
    // Recorded before show(), because FormShow hides the explorer when this is set.
    command->RestoreExplorer = explorer && explorer->isVisible() && !explorer->isMinimized();
    command->show();
    command->raise();
    command->activateWindow();
}

void AddCommandConsoleShortcut(TForm1& host, QWidget* window)
{
    auto* key = new QAction(window);
    key->setObjectName("CommandLineKey");
    key->setShortcut(QKeySequence("Ctrl+Alt+K"));
    // ApplicationShortcut makes the key work while any of the program's windows is active; the
    // action is parented to window and goes with it.
    key->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(key, &QAction::triggered, &host, &TForm1::commandline1Click);
    window->addAction(key);
}
