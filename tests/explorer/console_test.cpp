// The command console driven by typed lines, offscreen, with scripted answers; archives are
// checked with unzip and zipinfo.
#include "explorer/forms/console_form.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <random>

#include "explorer/host/host_form.h"
#include "platform/core/settings_key.h"
#include "platform/desktop/scripted_ui_service.h"
#include "platform/core/settings_store.h"
#include "platform/core/work_folders.h"
#include "recording_explorer.h"
#include "tests/builders/own_mount_namespace.h"
#include "test_env.h"

using namespace platform;
using Kind = ScriptedUiService::Kind;

namespace {

// exitCode stays -1 when the tool did not end normally; out holds standard output only.
struct PeerRun {
    int exitCode = -1;
    QString out;
};

// A peer tool; a tool that cannot be started fails the test.
PeerRun Peer(const QString& program, const QStringList& args)
{
    // Waits up to 20 s for the start and 120 s for the end; standard error is not read, so a
    // tool's complaints show only through its exit code.
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(20000)) << program.toStdString() << " is missing";
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput())};
}

QStringList EntriesOf(const QString& zip)
{
    // zipinfo -1 prints one entry name per line; sorting makes the comparison independent of the
    // order inside the archive. A failing run still returns whatever was printed.
    const PeerRun r = Peer("zipinfo", {"-1", zip});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    QStringList names = r.out.split('\n', Qt::SkipEmptyParts);
    names.sort();
    return names;
}

// One console over a folder of its own, with the scripted UI service installed.
class ConsoleTest : public ::testing::Test {
protected:
    // console is a QPointer, so it becomes null by itself once the window is deleted; SetFolder
    // points the prompt at the test's own folder before the window appears.
    void SetUp() override
    {
        work = env.Path("work");
        QDir().mkpath(work);
        console = new Tcommand;
        console->SetFolder(work);
        console->show();
    }
    // A test may already have closed and deleted the console, hence the null check. Closing posts
    // the window's deletion, which sendPostedEvents carries out now. The process folder is moved
    // off the test folders, which tests made current and TempEnv removes.
    void TearDown() override
    {
        if (console) {
            console->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QDir::setCurrent(QDir::tempPath());
    }
    // Types a line and presses Enter.
    void Type(const QString& line)
    {
        console->Line->setText(line);
        QTest::keyClick(console->Line, Qt::Key_Return);
    }
    // Empty when no message has been shown yet.
    QString LastMessage() const
    {
        const auto calls = ui.CallsOf(Kind::Message);
        return calls.empty() ? QString() : calls.back().text;
    }
    size_t Messages() const { return ui.CallsOf(Kind::Message).size(); }

    TempEnv env;
    ScriptedUiService ui;
    ScopedUiService use{ui};
    QString work;
    QPointer<Tcommand> console;
};

// -r with *.txt reaches sub/Deep.txt, stored under its bare name, while other.doc does not match;
// a successful command empties the line.
TEST_F(ConsoleTest, ZipAndUnzipKeepTheCaseOfNames)
{
    WriteTestFile(work + "/Report.TXT", "report");
    WriteTestFile(work + "/notes.txt", "notes");
    WriteTestFile(work + "/sub/Deep.txt", "deep");
    WriteTestFile(work + "/other.doc", "doc");
    Type("zip -r Backup.zip *.txt");
    EXPECT_EQ(LastMessage(), "File Backup.zip has been created");
    EXPECT_EQ(ui.calls.back().icon, MsgIcon::Information);
    EXPECT_EQ(console->Line->text(), "");
    ASSERT_TRUE(QFile::exists(work + "/Backup.zip"));
    // unzip -t, a tool independent of the console's library, tests every entry's data.
    EXPECT_EQ(Peer("unzip", {"-t", work + "/Backup.zip"}).exitCode, 0);
    EXPECT_EQ(EntriesOf(work + "/Backup.zip"), (QStringList{"Deep.txt", "Report.TXT", "notes.txt"}));

    // md enters the new folder: the prompt and the folder where unzip writes stay one.
    Type("md Out");
    EXPECT_EQ(console->Edit1->text(), work + "/Out>");
    EXPECT_EQ(QDir::currentPath(), work + "/Out");
    QDir::setCurrent(env.Root());  // another window moved the process's folder
    // A relative path with a backslash, resolved against the console's folder Out and not the
    // process folder just moved; the report repeats the path as typed.
    Type("unzip ..\\Backup.zip");
    EXPECT_EQ(LastMessage(), "File ..\\Backup.zip has been unziped");
    EXPECT_EQ(ReadTestFile(work + "/Out/Report.TXT"), "report");
    // Deep.txt lands directly in Out because the archive holds no folder for it.
    EXPECT_EQ(ReadTestFile(work + "/Out/Deep.txt"), "deep");
    EXPECT_FALSE(QFile::exists(env.Root() + "/Report.TXT"));

    // A name with blanks is typed in quotes.
    WriteTestFile(work + "/Out/my notes.txt", "mine");
    Type("zip \"my archive.zip\" \"my notes.txt\"");
    EXPECT_EQ(LastMessage(), "File my archive.zip has been created");
    EXPECT_EQ(EntriesOf(work + "/Out/my archive.zip"), (QStringList{"my notes.txt"}));
}

// set.zip holds the new a.txt and b.txt; md x makes x current, and each case first puts old copies
// there. Queued answers go to the replace questions in order: Cancel stops at the first question
// with both files old.
TEST_F(ConsoleTest, ExistingFilesAreAskedAboutUnlessSwitchO)
{
    WriteTestFile(work + "/a.txt", "new a");
    WriteTestFile(work + "/b.txt", "new b");
    Type("zip set.zip *.txt");
    ASSERT_TRUE(QFile::exists(work + "/set.zip"));
    Type("md x");
    const struct {
        const char* line;
        std::vector<int> answers;
        size_t questions;
        const char* a;
        const char* b;
        const char* message;
    } cases[] = {
        {"unzip ..\\set.zip", {mrNo, mrNo}, 2, "old a", "old b", "File ..\\set.zip has been unziped"},
        {"unzip ..\\set.zip", {mrYes, mrNo}, 2, "new a", "old b", "File ..\\set.zip has been unziped"},
        {"unzip ..\\set.zip", {mrCancel}, 1, "old a", "old b", nullptr},
        {"unzip -o ..\\set.zip", {}, 0, "new a", "new b", "File ..\\set.zip has been unziped"},
    };
    // Each case starts from the same two old files and an empty call list, so the counts are per
    // case.
    for (const auto& c : cases) {
        WriteTestFile(work + "/x/a.txt", "old a");
        WriteTestFile(work + "/x/b.txt", "old b");
        ui.calls.clear();
        for (int answer : c.answers)
            ui.AnswerMessage(answer);
        Type(c.line);
        const auto questions = ui.CallsOf(Kind::Message);
        size_t asked = 0;
        // Only messages with Yes/No/Cancel buttons count as questions.
        for (const auto& q : questions)
            if (q.buttons == mbYesNoCancel) {
                ++asked;
                EXPECT_TRUE(q.text.endsWith(" already exists\ndo you want to replace it")) << q.text.toStdString();
                EXPECT_EQ(q.owner, "command");
                EXPECT_EQ(q.icon, MsgIcon::Error);
            }
        EXPECT_EQ(asked, c.questions) << c.line;
        EXPECT_EQ(ReadTestFile(work + "/x/a.txt"), c.a) << c.line;
        EXPECT_EQ(ReadTestFile(work + "/x/b.txt"), c.b) << c.line;
        if (c.message) {
            EXPECT_EQ(LastMessage(), c.message);
        } else {
            // A stopped run shows no success report; its message contains either text, and the
            // typed line is kept.
            EXPECT_TRUE(LastMessage().contains("190") || LastMessage().contains("bort")) << LastMessage().toStdString();
            EXPECT_EQ(console->Line->text(), c.line);  // left for correction
        }
    }
}

TEST_F(ConsoleTest, WrongCommandsAndDamagedArchivesAreReported)
{
    WriteTestFile(work + "/a.txt", "a");
    // Switches after the archive name are refused before anything is written.
    Type("zip backup.zip -r");
    EXPECT_EQ(LastMessage(), "Error in Zip definition");
    EXPECT_EQ(ui.calls.back().icon, MsgIcon::Error);
    EXPECT_FALSE(QFile::exists(work + "/backup.zip"));

    QByteArray junk(4096, 'x');
    // The ZIP local header signature followed by filler: the file looks like an archive but holds
    // no readable entry.
    junk.prepend("PK\x03\x04");
    WriteTestFile(work + "/bad.zip", junk);
    Type("unzip bad.zip");
    EXPECT_EQ(ui.calls.back().caption, "Parcelon");
    EXPECT_EQ(ui.calls.back().icon, MsgIcon::Error);
    EXPECT_NE(LastMessage(), "File bad.zip has been unziped");
    // A failed command leaves the typed line for correction.
    EXPECT_EQ(console->Line->text(), "unzip bad.zip");
    EXPECT_FALSE(QFile::exists(work + "/a.txt.1"));

    // zip -d without names passes none (no "*.*") and the library's answer is shown.
    Type("zip good.zip a.txt");
    ASSERT_TRUE(QFile::exists(work + "/good.zip"));
    // Exactly one message must follow whatever the library answers, and the archive must keep its
    // entry.
    const size_t before = Messages();
    Type("zip -d good.zip");
    EXPECT_EQ(Messages(), before + 1);
    EXPECT_NE(LastMessage(), "File(s) has been deleted");
    EXPECT_EQ(EntriesOf(work + "/good.zip"), (QStringList{"a.txt"}));
    Type("zip -d good.zip a.txt");
    EXPECT_EQ(LastMessage(), "File(s) has been deleted");
}

// Each step types a line and checks the prompt, the process folder and what the line shows
// afterwards: empty after success, "***error***" after a refusal, the typed text when nothing
// happened.
TEST_F(ConsoleTest, FolderCommandsMoveThePromptAndTheProcessFolderTogether)
{
    QDir().mkpath(work + "/Data/Sub");
    QDir().mkpath(work + "/Other");
    const QString data = work + "/Data";
    // The letter "c" goes to the home folder, so it must exist.
    QDir().mkpath(HomeFolder());
    const QString rooted = work.mid(1);  // the path below "/"
    const struct {
        QString line;
        QString folder;  // afterwards
        QString lineAfter;
    } steps[] = {
        {"cd Data", data, ""},
        {"cd Sub", data + "/Sub", ""},
        {"cd ..", data, ""},
        {"cd ..\\Other", work + "/Other", ""},
        {"cd ../Data", data, ""},
        {"cd Missing", data, "***error***"},
        {"dir Sub", data + "/Sub", ""},
        {"cd..", data + "/Sub", "cd.."},  // a longer CD word alone does nothing
        {"cd.. Data", data + "/Sub", "***error***"},
        {"CD\\" + rooted + "/Other", work + "/Other", ""},
        {"cd \\" + rooted + "/Data", data, ""},
        {"md New", data + "/New", ""},
        {"md ..\\New", data + "/New", "***error***"},  // exists already: nothing changes
        {"q", data + "/New", "***error***"},       // no such drive
        {"c", HomeFolder(), ""},
        {"cd /", "/", ""},
        {"cd ..", "/", ""},                        // at the root nothing changes
    };
    for (const auto& s : steps) {
        Type(s.line);
        const std::string typed = s.line.toStdString();
        EXPECT_EQ(console->Edit1->text(), s.folder + ">") << typed;
        EXPECT_EQ(QDir::currentPath(), s.folder) << typed;
        EXPECT_EQ(console->Line->text(), s.lineAfter) << typed;
        // Whenever the line was replaced, the cursor must sit at its start; a line left as typed
        // is not checked.
        if (s.lineAfter != s.line) {
            EXPECT_EQ(console->Line->cursorPosition(), 0) << typed;
        }
    }
    // CD alone opens the folder picker on the current folder; its choice becomes current.
    ui.AnswerFile(data);
    Type("cd");
    EXPECT_EQ(console->Edit1->text(), data + ">");
    ASSERT_EQ(ui.CallsOf(Kind::Folder).size(), 1u);
    EXPECT_EQ(ui.CallsOf(Kind::Folder)[0].caption, "Browse");
    EXPECT_EQ(ui.CallsOf(Kind::Folder)[0].file.folder, "/");
    // exit closes the console, and the posted deletion then nulls the QPointer.
    Type("exit");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(console.isNull());
}

TEST_F(ConsoleTest, DroppedFilesAreAppendedQuoted)
{
    // QMimeData and the events live on the stack; sendEvent delivers them synchronously, so they
    // outlive their handling.
    auto drop = [&](const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << QUrl::fromLocalFile(f);
        data.setUrls(urls);
        // The drop reaches the line only after the drag has entered it.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(console->Line, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(console->Line, &event);
    };
    // The files do not exist yet: nothing is appended and one beep is given.
    drop({work + "/a b.txt", work + "/c.txt"});
    EXPECT_EQ(console->Line->text(), "");
    EXPECT_EQ(ui.CallsOf(Kind::Beep).size(), 1u);
    WriteTestFile(work + "/a b.txt", "ab");
    WriteTestFile(work + "/c.txt", "c");
    console->Line->setText("zip two.zip");
    drop({work + "/a b.txt", work + "/c.txt"});
    // Each path is quoted, since one has a blank, and appended after a space to what the line
    // already held.
    EXPECT_EQ(console->Line->text(), "zip two.zip \"" + work + "/a b.txt\" \"" + work + "/c.txt\"");
    // The cursor is left at the end, ready for more typing.
    EXPECT_EQ(console->Line->cursorPosition(), console->Line->text().size());
    QTest::keyClick(console->Line, Qt::Key_Return);
    // Entries are stored by bare name, without the test folder's path.
    EXPECT_EQ(EntriesOf(work + "/two.zip"), (QStringList{"a b.txt", "c.txt"}));
}

// Enough incompressible bytes that writing the archive reports progress many times.
void WriteLargeFile(const QString& path)
{
    // A fixed seed makes the 24 MiB identical on every run; random bytes keep the compressed size
    // near the original, so writing takes many progress events.
    std::mt19937 random(7);
    QByteArray data(24 << 20, Qt::Uninitialized);
    for (char& c : data)
        c = char(random());
    WriteTestFile(path, data);
}

TEST_F(ConsoleTest, EscDuringALargeAddStopsIt)
{
    WriteLargeFile(work + "/big.bin");
    bool pressed = false;
    // OnZipEvent fires while the library works; once the line contains " [", Esc is pressed, only
    // once.
    console->OnZipEvent = [&] {
        if (!pressed && console->Line->text().contains(" [")) {
            pressed = true;
            QTest::keyClick(console->Line, Qt::Key_Escape);
        }
    };
    Type("zip big.zip big.bin");
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(LastMessage().contains("190") || LastMessage().contains("bort")) << LastMessage().toStdString();
    // The stopped add leaves no partial archive behind.
    EXPECT_FALSE(QFile::exists(work + "/big.zip"));
    EXPECT_EQ(console->Line->text(), "zip big.zip big.bin");
}

// Closing the window or pressing Enter while the library is running must neither free the
// window under the library nor start a second operation inside the first.
TEST_F(ConsoleTest, CloseOrEnterDuringAnOperation)
{
    WriteTestFile(work + "/a.txt", "a");
    WriteTestFile(work + "/b.txt", "b");
    int events = 0;
    // On the first event only: a second command is typed and entered, then the window is closed,
    // all while the first zip is running.
    console->OnZipEvent = [&] {
        if (++events != 1)
            return;
        console->Line->setText("zip other.zip *.txt");
        QTest::keyClick(console->Line, Qt::Key_Return);
        console->close();
    };
    Type("zip first.zip *.txt");
    EXPECT_GE(events, 1);
    EXPECT_FALSE(QFile::exists(work + "/other.zip"));
    EXPECT_FALSE(QFile::exists(work + "/first.zip"));  // closing stopped it
    // The window may be deleted only now, after the operation returned, when the posted deletion
    // is processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(console.isNull());
}

TEST_F(ConsoleTest, ViewListsTheArchiveInTheExplorerAndCloses)
{
    // The host form exists so the console can hand the archive to the explorer.
    RecordingExplorer explorer;
    TForm1 host(&explorer);
    WriteTestFile(work + "/a.txt", "a");
    Type("zip Listed.zip a.txt");
    ASSERT_TRUE(QFile::exists(work + "/Listed.zip"));
    // A missing archive is reported as the other commands report it, and the console stays.
    for (const char* typed : {"zip -v Missing", "unzip -v Missing.zip"}) {
        const QString line = typed;
        Type(line);
        // The missing name is the third word of the line, as typed.
        EXPECT_EQ(LastMessage(), "Zip file " + line.section(' ', 2) + " not found");
        EXPECT_EQ(ui.calls.back().icon, MsgIcon::Error);
        EXPECT_EQ(console->Line->text(), line);
        // Processing posted deletions proves the error did not schedule the console for closing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(console.isNull()) << line.toStdString();
        EXPECT_TRUE(console->isVisible());
    }
    EXPECT_TRUE(explorer.calls.filter("OpenArchive").isEmpty()) << explorer.calls.join(", ").toStdString();
    const size_t before = Messages();
    Type("zip -v Listed");  // no extension: ".ZIP", found whatever its case
    // A listing that succeeds shows no message: the archive goes to the explorer and the console
    // closes.
    EXPECT_EQ(Messages(), before);
    EXPECT_TRUE(explorer.calls.contains("OpenArchive " + work + "/Listed.zip")) << explorer.calls.join(", ").toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(console.isNull());
    EXPECT_TRUE(explorer.calls.contains("Restore"));
}

TEST_F(ConsoleTest, ShowingStopsTheSchedulerAndClosingSavesAndRestartsIt)
{
    // The fixture's console is closed first, so the one under test is made after the host exists
    // and its timer runs.
    console->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RecordingExplorer explorer;
    TForm1 host(&explorer);
    host.Timer1->start();
    {
        TRegistry reg(HKEY_USERS);
        ASSERT_TRUE(reg.OpenKey(SettingsSubkey("Folder"), true));
        // The stored folder the new console must start in, since SetFolder is not called this
        // time.
        reg.WriteString("Path", work);
    }
    console = new Tcommand;
    console->show();
    EXPECT_FALSE(host.Timer1->isActive());
    EXPECT_EQ(console->Edit1->text(), work + ">");  // the stored folder
    EXPECT_EQ(QDir::currentPath(), work);
    // md enters the new folder, which closing must store as the Folder path.
    Type("md Later");
    console->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.Timer1->isActive());
    TRegistry reg(HKEY_USERS);
    ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsSubkey("Command")));
    // Closing stores the window's position and size under the Command key.
    for (const char* name : {"HLeft", "HTop", "HHeight", "HWidth"})
        EXPECT_FALSE(reg.ReadString(name).isEmpty()) << name;
    ASSERT_TRUE(reg.OpenKeyReadOnly(SettingsSubkey("Folder")));
    EXPECT_EQ(reg.ReadString("Path"), work + "/Later");
}

// A read-only folder refuses the new archive even to root: the folder is a read-only bind
// mount in a mount namespace of a child process's own.
TEST_F(ConsoleTest, AReadOnlyFolderIsReported)
{
    WriteTestFile(work + "/a.txt", "a");
    const int status = test_support::RunInOwnMountNamespace([&] {
        const QByteArray dir = QFile::encodeName(work);
        test_support::PieceMounts mounts;
        // Linux makes a bind mount read-only only by remounting it, hence two calls.
        ASSERT_EQ(mounts.Mount(dir.constData(), dir.constData(), nullptr, MS_BIND), 0);
        ASSERT_EQ(mounts.Mount(nullptr, dir.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY), 0);
        QFile probe(work + "/probe");
        // Proves the folder refuses new files before the console tries.
        ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder is still writable: the refusal did not happen";

        Type("zip backup.zip a.txt");
        EXPECT_EQ(ui.calls.back().icon, MsgIcon::Error);
        EXPECT_NE(LastMessage(), "File backup.zip has been created");
        // On failure the typed line stays for another try and no archive is left.
        EXPECT_EQ(console->Line->text(), "zip backup.zip a.txt");
        EXPECT_FALSE(QFile::exists(work + "/backup.zip"));
    });
    EXPECT_EQ(status, 0) << "the child's checks failed (above), or it had no mount namespace (2, 3)";
}

// "cd .." at the root of a volume stays there, as at the root of the system's own drive: the
// volume is a tmpfs under /mnt in a mount namespace of a child process's own.
TEST_F(ConsoleTest, UpFromAVolumeRootStaysAtItsRoot)
{
    // Inside the child's namespace a first tmpfs covers /mnt, and a second one mounted below it is
    // the volume whose root cd .. must not leave.
    const int status = test_support::RunInOwnMountNamespace([&] {
        ASSERT_EQ(mount("tmpfs", "/mnt", "tmpfs", 0, "size=1m"), 0);  // the real /mnt stays untouched
        const QString volume = "/mnt/parcelon_usb";
        QDir().mkpath(volume);
        ASSERT_EQ(mount("tmpfs", QFile::encodeName(volume).constData(), "tmpfs", 0, "size=1m"), 0);
        QDir().mkpath(volume + "/docs");
        Type("cd " + volume + "/docs");
        ASSERT_EQ(console->Edit1->text(), volume + "/docs>");
        // The first cd .. climbs from docs to the volume root; the second finds itself at that
        // root and stays.
        for (const char* line : {"cd ..", "cd .."}) {
            Type(line);
            EXPECT_EQ(console->Edit1->text(), volume + ">");
            EXPECT_EQ(QDir::currentPath(), volume);
            EXPECT_EQ(console->Line->text(), "");
        }
        // The process leaves the volume before it is detached.
        QDir::setCurrent(work);
        umount2(QFile::encodeName(volume).constData(), MNT_DETACH);
        umount2("/mnt", MNT_DETACH);
    });
    EXPECT_EQ(status, 0) << "the child's checks failed (above), or it had no mount namespace (2, 3)";
}

// The tray's "Command line" and Ctrl+Alt+K open one console on the process's folder; the
// explorer window is hidden meanwhile and comes back when the console closes.
TEST(ConsoleOpen, OneConsoleOpensFromTheHostCommandOrItsKey)
{
    // No fixture here: the test builds its own environment, UI service and host, with the explorer
    // window shown so its hiding can be seen.
    TempEnv env;
    ScriptedUiService ui;
    ScopedUiService use(ui);
    RecordingExplorer explorer;
    TForm1 host(&explorer);
    // Wires the host's command-line hook to OpenCommandConsole; the next line puts the shortcut on
    // the explorer window.
    host.OnCommandLine = [&] { OpenCommandConsole(host); };
    AddCommandConsoleShortcut(host, explorer.Window());
    explorer.Window()->show();
    host.Timer1->start();
    // The console must show this process folder as its prompt.
    ASSERT_TRUE(QDir::setCurrent(env.Root()));
    // Counts visible top-level console windows, so a second console would show up as two.
    auto consoles = [] {
        QList<Tcommand*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<Tcommand*>(w); c && c->isVisible())
                open << c;
        return open;
    };
    auto* key = explorer.Window()->findChild<QAction*>("CommandLineKey");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->shortcut(), QKeySequence("Ctrl+Alt+K"));
    // Triggering the action directly stands for pressing its key.
    key->trigger();
    ASSERT_EQ(consoles().size(), 1);
    QPointer<Tcommand> console = consoles().first();
    EXPECT_EQ(console->windowTitle(), "Parcelon Command line");
    EXPECT_EQ(console->Edit1->text(), QDir::currentPath() + ">");
    EXPECT_TRUE(console->RestoreExplorer);
    EXPECT_FALSE(explorer.Window()->isVisible());
    EXPECT_FALSE(host.Timer1->isActive());
    host.commandline1Click();  // the tray's command brings the same one forward
    EXPECT_EQ(consoles().size(), 1);
    // Closing deletes the console, restores the explorer and restarts the scheduler timer.
    console->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(console.isNull());
    EXPECT_TRUE(explorer.calls.contains("Restore"));
    EXPECT_TRUE(host.Timer1->isActive());
}

}  // namespace
