/*
 * Interprets one typed console line at a time: analyse splits it into words, then sends ZIP-family
 * commands to ZipIt and the rest to ChangeLine. The interpreter's folder is both the prompt and
 * the process's current folder, and it is made current again before every command. ZipIt resets
 * the zip component, reads the switches and names, waits for a lettered drive, and takes an
 * activity token (and, for writes, the archive's owner) before the library call. The callbacks
 * wired in the constructor report progress on the screen. A close asked for mid-run is held in
 * closePending_ until ZipIt finishes.
 */
#include "operations/core/console_interpreter.h"
#include "platform/core/raw_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <optional>

#include "operations/core/archive_job.h"
#include "operations/core/word_parser_configs.h"
#include "operations/core/zip_result.h"
#include "platform/core/drive_map.h"
#include "platform/core/name_lookup.h"
#include "platform/core/ui_service.h"

namespace {

// A typed folder with "\" or "/" between its parts.
QString Native(QString path) { return path.replace('\\', '/'); }

// Parent of an absolute folder written with "/": "/a/b" gives "/a", "/a" gives "/" (the cut is at
// 0), and "/" stays "/".
QString Parent(const QString& folder)
{
    if (folder == "/")
        return folder;
    const qsizetype cut = folder.lastIndexOf('/');
    return cut <= 0 ? QString("/") : folder.left(cut);
}

}  // namespace

// The parser and the component's compression and extension settings are set once here; ZipIt
// resets only its per-command fields, so these hold for the console's life.
TConsoleInterpreter::TConsoleInterpreter(IConsoleScreen& screen) : screen_(screen)
{
    ConfigureForConsole(FParse1);
    Zip.Compression = 6;
    Zip.StoredExtensions = ".ZIP;.LZH;.ARC;.ARJ;.ZOO";
    ConnectZip();
}

void TConsoleInterpreter::SetFolder(const QString& folder)
{
    // The stored folder, the prompt and the process folder change together; ChangeFolder calls
    // this only after its own setCurrent has succeeded.
    folder_ = folder;
    screen_.ShowPrompt(folder);
    QDir::setCurrent(folder);
}

bool TConsoleInterpreter::DeferClose()
{
    // With no run under way the caller closes at once; otherwise the abort flag stops the library,
    // and ZipIt closes the screen when it finds closePending_ set.
    if (!run_)
        return false;
    Zip.AbortRequested = true;
    closePending_ = true;
    return true;
}

void TConsoleInterpreter::ConnectZip()
{
    // Every progress callback writes one line and lets the screen breathe, so the window stays
    // live during a long library call.
    auto name = [](const ziplib::TZipLibFileStats& s) { return QString::fromStdString(s.FileName); };
    Zip.OnAdding = [this, name](const ziplib::TZipLibFileStats& s) {
        screen_.ShowLine("Adding " + name(s));
        screen_.Breathe();
    };
    Zip.OnDeleting = [this, name](const ziplib::TZipLibFileStats& s) {
        screen_.ShowLine("Deleteting " + name(s));
        screen_.Breathe();
    };
    Zip.OnUpdating = [this, name](const ziplib::TZipLibFileStats& s) {
        screen_.ShowLine("Updating " + name(s));
        screen_.Breathe();
    };
    Zip.OnExtracting = [this, name](const ziplib::TZipLibFileStats& s) {
        screen_.ShowLine("Extracting " + name(s));
        screen_.Breathe();
    };
    Zip.OnStatus = [this](const ziplib::TZipLibFileStats& s) {
        // The percentage is replaced, not appended: text from the last " [" on is dropped first,
        // so "Adding a.txt [40 %]" becomes "Adding a.txt [55 %]".
        QString text = screen_.LineText();
        const qsizetype bracket = text.lastIndexOf(" [");
        if (bracket >= 0)
            text.truncate(bracket);
        screen_.ShowLine(text + " [" + QString::number(s.PercentDone) + " %]");
        screen_.Breathe();
    };
    Zip.OnReplace = [this](ziplib::TZipLibReplace& r) {
        const QString file = QString::fromStdString(r.FileName);
        screen_.ShowLine("Replacing " + file);
        // Yes replies 1 and No replies 0; any other answer (Cancel, or closing the box) also
        // replies 0 and sets the abort flag.
        const int answer = platform::Ui().MessageBox(screen_.Owner(), "Parcelon",
                                                     "File " + file + " already exists\ndo you want to replace it",
                                                     platform::MsgIcon::Error, platform::mbYesNoCancel);
        r.Reply = answer == platform::mrYes ? 1 : 0;
        if (answer != platform::mrYes && answer != platform::mrNo)
            Zip.AbortRequested = true;
        screen_.Breathe();
    };
    Zip.OnNewdisk = [this](int disk) {
        // Any answer but OK abandons the job through the abort flag.
        if (platform::Ui().MessageBox(nullptr, "Parcelon", "Please insert disk # " + QString::number(disk),
                                      platform::MsgIcon::Information, platform::mbOKCancel) != platform::mrOk)
            Zip.AbortRequested = true;
    };
}

bool TConsoleInterpreter::ChangeFolder(const QString& folder)
{
    // An empty path, a path that is not a folder, or one that cannot be entered returns false and
    // leaves the prompt and the stored folder unchanged.
    const QString clean = QDir::cleanPath(folder);
    if (clean.isEmpty() || !QFileInfo(clean).isDir() || !QDir::setCurrent(clean))
        return false;
    SetFolder(clean);
    return true;
}

// "C" is "/", where nobody works: as a current folder it is the home folder. Other letters
// are their volumes' mount roots.
QString TConsoleInterpreter::DriveRoot(const QString& letter) const
{
    const platform::DriveMap drives;
    const QString root = drives.RootOf(letter);
    // An unknown letter gives an empty root, which is returned as is; changeTo treats it as a
    // failure.
    if (root == "/")
        return platform::WorkingFolderForDriveRoot();
    return root;
}

QString TConsoleInterpreter::DriveRootOfPrompt() const
{
    // The letter of the current folder mapped back to its root; this root bounds "..", and it is
    // where "/x" and "CD\x" paths start.
    const platform::DriveMap drives;
    return drives.RootOf(drives.LetterOf(Folder()));
}

// The parser's words, except that a text in double quotes is one word as typed (names with
// blanks, and dropped names).
QStringList TConsoleInterpreter::Words(const QString& line)
{
    // Text outside quotes is split by the parser and each quoted part is added whole: for `zip "a
    // b.zip" x`, the words are those of "zip ", then "a b.zip", then those of " x".
    QStringList words;
    auto parse = [&](const QString& part) {
        FParse1.SetText(part.toStdString());  // not a path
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
        // An unclosed quote runs to the end of the line.
        if (close < 0)
            close = line.size();
        const QString quoted = line.mid(open + 1, close - open - 1);
        // An empty pair of quotes adds no word.
        if (!quoted.isEmpty())
            words << quoted;
        at = close + 1;
    }
    return words;
}

void TConsoleInterpreter::analyse(const QString& line)
{
    // The zip component and Operation are shared, so a line typed while a ZIP or UNZIP runs is
    // dropped.
    if (run_)
        return;
    // The process folder is the prompt's before every command: other windows may have moved it.
    const bool inFolder = QDir::setCurrent(Folder());
    const QStringList words = Words(line);
    if (words.isEmpty())
        return;
    const QString first = words.first().toUpper();
    if (first == "ZIP" || first == "PKZIP" || first == "UNZIP" || first == "PKUNZIP") {
        // Archive names resolve against the process folder, so archive commands stop when it
        // cannot be entered; folder commands go on and can move away from a vanished folder.
        if (!inFolder) {
            screen_.ShowLine("***error***");
            return;
        }
        Operation.clear();
        // UNZIP and PKUNZIP end in UNZIP; ZIP and PKZIP do not.
        UnzipMode = first.endsWith("UNZIP");
        ZipIt(words.mid(1));
        return;
    }
    ChangeLine(words);
}

void TConsoleInterpreter::ChangeLine(const QStringList& words)
{
    const QString first = words.first();
    const QString command = first.toUpper();
    const QString F = Folder();
    // tried stays true for a recognised command so an outcome line is shown, ok holds that
    // outcome, and startExplorer is set only when the argument is DIR in any case.
    bool tried = true;
    bool ok = false;
    bool startExplorer = false;

    // Resolves one argument against the prompt folder F. A lone letter goes to that drive's root,
    // "../x" to a folder beside F, and ".." to the parent. "/x" starts at the prompt's drive root,
    // and anything else lies below F.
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
        // EXIT closes without an outcome line.
        screen_.Close();
        return;
    }
    if (command == "MD") {
        if (words.size() < 2) {
            tried = false;
        } else {
            const QString made = QDir::cleanPath(F + "/" + Native(words[1]));
            // MD enters the folder it made; QDir::mkdir fails on a folder that already exists, so
            // MD of one shows the error.
            ok = QDir().mkdir(made) && ChangeFolder(made);
        }
    } else if (command == "CD" || command == "DIR") {
        if (words.size() < 2) {
            // With no argument a folder picker opens; cancelling it (an empty pick) counts as
            // success and leaves the folder as it was.
            const QString picked = platform::Ui().PickFolder(screen_.Owner(), "Browse", F);
            ok = picked.isEmpty() || ChangeFolder(picked);
        } else {
            startExplorer = words[1].toUpper() == "DIR";
            ok = changeTo(words[1]);
        }
    } else if (first.size() == 1 && first[0].isLetter()) {
        // A bare letter such as "d" switches drive as "CD d" does.
        ok = changeTo(first);
    } else if (command.startsWith("CD\\") || command.startsWith("CD/")) {
        // Forms with no blank, such as "CD\x" or "cd/x", start at the prompt's drive root and keep
        // the typed case of the rest.
        ok = ChangeFolder(DriveRootOfPrompt() + "/" + Native(first.mid(3)));
    } else if (command.startsWith("CD") && words.size() >= 2) {
        // Any other first word beginning with CD, followed by a second word, takes that second
        // word as the target.
        ok = changeTo(words[1]);
    } else {
        // Unknown commands produce no output at all.
        tried = false;
    }
    if (!tried)
        return;
    // A blank line marks success; a failure shows ***error***.
    screen_.ShowLine(ok ? QString() : QString("***error***"));
    screen_.LineToStart();
    if (ok && startExplorer)
        screen_.OpenFolder(Folder());
}

bool TConsoleInterpreter::ExtractOPeration(const QString& switches)
{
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
            Zip.MultidiskMode = true;
            // "&c" turns on both multidisk mode and disk clearing; the "c" is then read on its own
            // and falls through the default case.
            if (i + 1 < switches.size() && switches[i + 1].toLower() == 'c')
                Zip.ClearDisks = true;
            break;
        default: break;
        }
    }
    return true;
}

void TConsoleInterpreter::ExtractUnzipOPeration(const QString& switches)
{
    // The same last-wins rule holds for UNZIP switches, and unknown letters are ignored here too.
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

bool TConsoleInterpreter::TestDrive(const QString& letter)
{
    // Events are processed first so the window repaints between drive-not-ready prompts; a drive
    // counts as ready when its letter maps to a root.
    QCoreApplication::processEvents();
    const platform::DriveMap drives;
    return !drives.RootOf(letter).isEmpty();
}

void TConsoleInterpreter::ZipIt(const QStringList& words)
{
    // The zip component persists between lines, so every per-command field is reset before this
    // line's switches are read.
    screen_.SetWaiting(true);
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
        // A word of two or more characters that starts with "-" (but not with -") is a switch. A
        // switch after the archive name makes the definition invalid; after the first non-switch
        // word, each further one is a file to process.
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
            Zip.FilesToProcess.push_back(platform::PathStdString(Native(w)));
        }
    }
    if (!valid || archive.isEmpty()) {
        screen_.SetWaiting(false);
        platform::Ui().MessageBox(screen_.Owner(), "Parcelon", "Error in Zip definition", platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    // The typed line is kept so it can be shown again after an error or a refusal.
    const QString typed = screen_.LineText();

    // An archive named on a drive letter waits for that drive.
    QString path = archive;
    // Example: "A:\backup.zip" waits until drive A maps to a root, then DriveMap turns the name
    // into a native path; Cancel ends the command with no further message.
    if (archive.size() >= 2 && archive[1] == ':' && archive[0].isLetter()) {
        while (!TestDrive(archive.left(1))) {
            screen_.SetWaiting(false);
            const int answer = platform::Ui().MessageBox(screen_.Owner(), "Parcelon", "Drive not ready", platform::MsgIcon::Error,
                                                         platform::mbOKCancel);
            if (answer != platform::mrOk)
                return;
            screen_.SetWaiting(true);
        }
        path = platform::DriveMap().ToNative(archive);
    } else {
        path = Native(archive);
    }
    Zip.ZipFileName = platform::PathStdString(path);

    int result = 0;
    // The token is taken before any archive work and makes Busy true. When the console activity is
    // refused, the token is dropped and the refusal is shown.
    run_.emplace(operations::TActivity::Console);
    if (!run_->Entered()) {
        run_.reset();
        screen_.SetWaiting(false);
        operations::ActivityGate::SayRefused(operations::TActivity::Console);
        return;
    }
    bool changed = false;
    if (!UnzipMode) {
        if (Operation.isEmpty())
            Operation = "add";
        screen_.ShowLine({});
        // With no names every file is taken ("*.*"), except for delete, which gets none.
        if (Zip.FilesToProcess.empty() && Operation != "delete")
            Zip.FilesToProcess.push_back("*.*");
        const bool writes = Operation == "add" || Operation == "refresh" || Operation == "update" || Operation == "delete";
        // A write goes through the archive's one owner, as every job does: the lock, the sweep,
        // and a result that takes the name only while it shows the archive that was read.
        std::optional<ArchiveJob> owner;
        if (writes) {
            // While another job holds the archive the screen goes on, and Esc gives the wait up.
            Zip.AbortRequested = false;
            owner.emplace(Zip.ZipFileName, [this] {
                screen_.Breathe();
                return !Zip.AbortRequested;
            });
            if (!owner->Held()) {
                run_.reset();
                screen_.SetWaiting(false);
                owner->SayRefused();
                screen_.ShowLine(typed);
                return;
            }
            // The owner's stamp travels with the zip component for this run; the one the library
            // leaves is handed back through Published afterwards.
            Zip.ArchiveStamp = owner->Stamp();
        }
        if (Operation == "add")
            result = Zip.Add(0);
        else if (Operation == "refresh") {
            // Refresh ignores the typed names: the list is emptied before Add(1).
            Zip.FilesToProcess.clear();
            result = Zip.Add(1);
        } else if (Operation == "update")
            result = Zip.Add(2);
        else if (Operation == "delete")
            result = Zip.Delete();
        else if (Operation == "view")
            result = ViewZip(path);
        if (owner) {
            // Published runs whatever the result; the outside-change message is chosen only for a
            // failed run whose owner reports the archive changed.
            owner->Published(*Zip.ArchiveStamp);
            Zip.ArchiveStamp.reset();
            changed = result != 0 && owner->Changed();
        }
    } else {
        screen_.ShowLine({});
        if (Operation.isEmpty())
            Operation = "all";
        if (Operation == "view") {
            result = ViewZip(path);
        } else {
            Zip.Overwrite = AskBeforeReplace ? ziplib::xowAsk : ziplib::xowAlways;
            // Operation maps to the Extract mode: "all" is 0, refresh is 1, and update (-n) is 2.
            result = Zip.Extract(Operation == "all" ? 0 : Operation == "refresh" ? 1 : 2);
        }
    }
    // The token is released before any message box, so Busy is false and new lines are accepted
    // while the outcome is read.
    run_.reset();
    screen_.SetWaiting(false);

    if (changed) {
        platform::Ui().MessageBox(screen_.Owner(), "Parcelon",
                                  archive + "\rThe archive was changed by another program while the job ran: it is "
                                            "left as it is",
                                  platform::MsgIcon::Error, platform::mbOK);
        screen_.ShowLine(typed);
    } else if (result != 0) {
        // Error codes, including zrNotFound from a view of a missing archive, are shown under the
        // archive name as typed.
        ShowZipResult(result, platform::PathStdString(archive));
        screen_.ShowLine(typed);
    } else {
        screen_.ShowLine({});
        // A successful view shows no message, since the archive is listed instead.
        if (Operation != "view") {
            QString text;
            if (UnzipMode)
                text = "File " + archive + " has been unziped";
            else if (Operation == "delete")
                text = "File(s) has been deleted";
            else
                text = "File " + archive + " has been " +
                       (Operation == "add" ? "created" : Operation == "update" ? "updated" : "refreshed");
            platform::Ui().MessageBox(screen_.Owner(), "Parcelon", text, platform::MsgIcon::Information, platform::mbOK);
        }
    }
    // A close deferred during the run, or the one a successful view asks for, happens only now
    // that the token is gone.
    if (closePending_) {
        closePending_ = false;
        screen_.Close();
    }
}

int TConsoleInterpreter::ViewZip(const QString& name)
{
    QString full = name;
    // A name with no "." gets ".ZIP" appended, and FindFileNoCase may replace that spelling with
    // the one it finds.
    if (!QFileInfo(full).fileName().contains('.')) {
        full += ".ZIP";
        const QString found = platform::FindFileNoCase(full);
        if (!found.isEmpty())
            full = found;
    }
    // A bare name lies in the prompt's folder; a name with a folder part resolves against the
    // process folder, which analyse set to the same folder.
    if (!full.contains('/'))
        full = Folder() + "/" + full;
    full = QFileInfo(full).absoluteFilePath();
    // Reported as a missing archive of the other commands is; the console stays.
    if (!QFileInfo(full).isFile())
        return ziplib::zrNotFound;
    screen_.ListArchive(full);
    // A listed archive closes the console once ZipIt returns.
    closePending_ = true;
    return 0;
}
