// jobprobe: drives the job controller TZipper from the command line, as the dialogs do.
//
//   jobprobe add|refresh|update ARCHIVE [--format Zip|Lha|Bh] [--paths] [--recurse] [--level N]
//            [--password P] [--move] [--definition] [--yes] FILES...
//   jobprobe delete ARCHIVE [--yes] NAMES...      (exact stored names)
//   jobprobe delete ARCHIVE [--yes] --files SPEC  (the Delete dialog's "Files": masks)
//   jobprobe comment ARCHIVE [TEXT]               (prints the comment without TEXT)
//   jobprobe rebuild DEFINITION [--yes]
//
// With JOBPROBE_NAMED_TEMPORARIES=1 in the environment, new files are named temporaries from the
// start, as on file systems without anonymous files (tests force that path this way). With
// JOBPROBE_STOP_AT_PROGRESS=1 the process stops itself (SIGSTOP) at the first progress report of
// its writer, so that a test can act while the job writes, at a known point.
//
// Message boxes are printed to stderr; questions are answered No unless --yes. Named files that
// are missing, or vanish while the job runs, are named on stderr. The exit status is 0 when the
// job's result is 0 (a job that takes no file fails), 1 for any other result, 2 for a usage error.
#include <sys/stat.h>

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/pending_file.h"
#include "operations/core/archive_formats.h"
#include "operations/core/unzipper.h"
#include "operations/core/zipper.h"
#include "platform/core/stop_signals.h"
#include "platform/core/ui_service.h"

namespace {

class ConsoleUi : public platform::UiService {
public:
    bool yes = false;
    int MessageBox(QWidget*, const QString& caption, const QString& text, platform::MsgIcon icon,
                   platform::MsgButtons buttons, platform::MsgButton) override
    {
        static const char* const kinds[] = {"", "error", "warning", "information", "question"};
        QString shown = text;
        shown.replace('\r', ' ');
        std::fprintf(stderr, "%s [%s] %s\n", caption.toLocal8Bit().constData(), kinds[static_cast<int>(icon)],
                     shown.toLocal8Bit().constData());
        if (buttons & platform::mbYes)
            return yes ? platform::mrYes : platform::mrNo;
        if (buttons & platform::mbCancel)
            return platform::mrCancel;
        return platform::mrOk;
    }
    std::optional<QString> AskPassword(QWidget*, const QString&, const QString&, int) override { return std::nullopt; }
    std::optional<QString> AskText(QWidget*, const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    QString OpenFile(QWidget*, const platform::FileDialogOptions&) override { return {}; }
    QStringList OpenFiles(QWidget*, const platform::FileDialogOptions&) override { return {}; }
    QString SaveFile(QWidget*, const platform::FileDialogOptions&) override { return {}; }
    QString PickFolder(QWidget*, const QString&, const QString&) override { return {}; }
    int ExecDialog(QDialog&) override { return 0; }  // rejected
    void Beep() override {}
};

int Usage()
{
    std::fprintf(stderr,
                 "usage: jobprobe add|refresh|update ARCHIVE [--format Zip|Lha|Bh] [--paths] [--recurse] [--level N]\n"
                 "                [--password P] [--move] [--definition] [--yes] FILES...\n"
                 "       jobprobe delete ARCHIVE [--yes] NAMES...\n"
                 "       jobprobe delete ARCHIVE [--yes] --files SPEC\n"
                 "       jobprobe comment ARCHIVE [TEXT]\n"
                 "       jobprobe rebuild DEFINITION [--yes]\n");
    return 2;
}

std::string Absolute(const std::string& path)
{
    std::error_code ec;
    const auto p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

// Something of that name exists (a mask names the files of its folder).
bool Present(const std::string& path)
{
    if (path.find_first_of("*?") != std::string::npos)
        return true;
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}


int Job(TZipper& z, int kind, const std::string& archive, const std::vector<std::string>& args)
{
    std::string format;
    bool paths = false, recurse = false, move = false, definition = false;
    int level = -1;
    std::string password;
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        if (a == "--format" && more) format = args[++i];
        else if (a == "--level" && more) level = std::atoi(args[++i].c_str());
        else if (a == "--password" && more) password = args[++i];
        else if (a == "--paths") paths = true;
        else if (a == "--recurse") recurse = true;
        else if (a == "--move") move = true;
        else if (a == "--definition") definition = true;
        else if (a == "--yes") continue;
        else if (a.rfind("--", 0) == 0) return Usage();
        else files.push_back(Absolute(a));
    }
    TJobDescription job = z.NewJob(format.empty() ? TZipper::DefaultFormat() : JobFormatNamed(format));
    if (job.Format == JobFormat::None)
        return Usage();
    job.UsePaths = paths;
    job.Recurse = recurse;
    if (level >= 0)
        job.Compression = level;
    job.MoveFiles = move;
    job.Paths = files;
    job.Password = password;
    job.Archive = Absolute(archive);
    z.SetUpJob(job);
    // The writers pass over names that are not there; the driver says which.
    std::vector<bool> there;
    for (const std::string& f : files) {
        there.push_back(Present(f));
        if (!there.back())
            std::fprintf(stderr, "jobprobe: %s: missing, not added\n", f.c_str());
    }
    z.Execute(kind);
    for (size_t i = 0; i < files.size(); ++i)
        if (there[i] && !move && !Present(files[i]))
            std::fprintf(stderr, "jobprobe: %s: vanished while the job ran\n", files[i].c_str());
    if (definition && z.JobResult == 0)
        z.WriteDefinition(false);
    return z.JobResult == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    // No windows: a job from the command line needs no window system (and starts faster
    // without one); its progress window is left out and its messages go to stderr.
    QCoreApplication app(argc, argv);
    // Interrupted, the job is cancelled: its work files go, the old archive stays.
    platform::CatchStopSignals({SIGINT, SIGTERM, SIGHUP, SIGPIPE});
    if (const char* named = std::getenv("JOBPROBE_NAMED_TEMPORARIES"); named && std::strcmp(named, "1") == 0)
        engine::SetPendingFileKindForTest(engine::PendingFileKind::Named);
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() < 2)
        return Usage();
    ConsoleUi ui;
    for (const std::string& a : args)
        ui.yes = ui.yes || a == "--yes";
    platform::ScopedUiService scoped(ui);
    TUnzipper unzipper;
    TZipper z;
    if (const char* stop = std::getenv("JOBPROBE_STOP_AT_PROGRESS"); stop && std::strcmp(stop, "1") == 0) {
        static bool stopped = false;
        auto once = [] {
            if (!stopped) {
                stopped = true;
                std::raise(SIGSTOP);
            }
        };
        z.ZipLibrary1.OnStatus = [once, next = z.ZipLibrary1.OnStatus](const ziplib::TZipLibFileStats& r) {
            once();
            if (next)
                next(r);
        };
        z.LHA.OnShowProgress = [once, next = z.LHA.OnShowProgress](int32_t& p) {
            once();
            if (next)
                next(p);
        };
        z.Bh.OnProgress = [once, next = z.Bh.OnProgress](engine::TAwkMain* s, const std::string& fn, uint8_t p) {
            once();
            if (next)
                next(s, fn, p);
        };
    }
    const std::string verb = args[0];
    const std::string archive = args[1];
    const std::vector<std::string> rest(args.begin() + 2, args.end());

    if (verb == "add" || verb == "refresh" || verb == "update")
        return Job(z, verb == "add" ? 0 : verb == "refresh" ? 1 : 2, archive, rest);
    if (verb == "delete") {
        std::vector<std::string> names;
        std::string specs;
        bool masks = false;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == "--files" && i + 1 < rest.size()) {
                masks = true;
                specs = rest[++i];
            } else if (rest[i] == "--files") {
                return Usage();
            } else if (rest[i] != "--yes") {
                names.push_back(rest[i]);
            }
        }
        if (masks && !names.empty())
            return Usage();
        const std::string full = Absolute(archive);
        // The copies of the entries come from the archive the listing controller has open.
        unzipper.SetArchive(full);
        z.SetFormat(JobFormatName(JobFormatOrZip(unzipper.ArcLister1.ArcType)));
        z.ResetJob();
        z.SetArchive(full);
        if (masks)
            z.AddDeleteSpecs(specs);
        else
            z.AddDeleteNames(names);
        z.DeleteEntries();
        z.ClearZipFileList();
        return z.JobResult == 0 ? 0 : 1;
    }
    if (verb == "comment") {
        z.SetFormat("Zip");
        z.ResetJob();
        z.SetArchive(Absolute(archive));
        if (rest.empty()) {
            std::string text;
            if (z.GetComment(text) != 0)
                return 1;
            std::printf("%s\n", text.c_str());
            return 0;
        }
        z.SetComment(rest[0]);
        return z.JobResult == 0 ? 0 : 1;
    }
    if (verb == "rebuild") {
        const int result = z.Rebuild(Absolute(archive), 0);
        return result == 0 ? 0 : 1;
    }
    return Usage();
}
