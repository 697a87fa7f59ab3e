// The extraction operations of TUnzipper.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "operations/core/activity_gate.h"
#include "engine/core/path_parts.h"
#include "engine/core/safe_path.h"
#include "engine/messages.h"
#include "operations/core/archive_formats.h"
#include "operations/core/private_copy.h"
#include "operations/core/run_windows.h"
#include "operations/core/unzipper.h"
#include "operations/core/shown_name.h"
#include "operations/core/unzipper_readers.h"
#include "operations/core/xb_string.h"
#include "operations/core/zip_result.h"
#include "platform/core/ui_service.h"

namespace {

bool HasWildcard(const std::string& spec) { return spec.find_first_of("*?") != std::string::npos; }

// The run's window gets its events at most this often between entries (milliseconds).
constexpr qint64 kRunYieldInterval = 30;
// The progress window is drawn at most this often (milliseconds): ten times a second reads as
// smooth, and each drawing costs a run of small files its time.
constexpr qint64 kStatusInterval = 100;
// Inside one large entry the readers fire a progress event at least this often.
constexpr uint32_t kProgressIntervalMs = 50;

qint64 RunClockMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// Whole seconds of a date-time, for comparisons "to the second".
long long Seconds(engine::TDateTime t) { return std::llround(t * 86400.0); }

// Optical media cannot take output; the system calls them "not a valid drive".
bool OnOpticalMedia(const std::string& target)
{
    std::filesystem::path p = std::filesystem::absolute(target);
    std::error_code ec;
    while (!p.empty() && !std::filesystem::exists(p, ec) && p != p.root_path())
        p = p.parent_path();
    const QByteArray type = QStorageInfo(QString::fromStdString(p.string())).fileSystemType();
    return type == "iso9660" || type == "udf";
}

}  // namespace

TExtractSelection TUnzipper::SelectionOf(int mode, const std::string& specs)
{
    TExtractSelection chosen;
    chosen.Mode = mode;
    auto choose = [&chosen](const std::string& stored) {
        const std::string path = Upper(RelativeStoredPath(stored));
        chosen.Names.insert(engine::StoredNamePart(path));
        chosen.Paths.insert(path);
    };
    QItemSelectionModel* selection = TargetView ? RunWindows().SelectionOf(TargetView) : nullptr;
    if (mode == 0 && selection && Model()) {
        QModelIndexList rows = selection->selectedRows();
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        for (const QModelIndex& index : rows) {
            // The row's stored name, not its shown one: a Unix-made name that is not UTF-8 is
            // written, and matched, under its own bytes.
            const std::string stored = EntrySpecOf(Model()->Row(index.row()));
            chosen.Specs.push_back(stored);
            choose(stored);
        }
        chosen.RowSpecs = chosen.Specs.size();
    }
    if (mode == 1)
        chosen.Specs.push_back("*.*");
    if (mode >= 0 && mode <= 2 && !specs.empty()) {
        FParse1.SetText(specs);
        bool first = true;
        for (std::string word = FParse1.GetNextWord(); !word.empty(); word = FParse1.GetNextWord()) {
            if (!(first && word == "*.*"))
                chosen.Specs.push_back(word);
            first = false;
        }
    }
    if (mode == 3 && !specs.empty()) {
        chosen.Specs.push_back(specs);
        // One row's folder and name: that entry, not a same-named one of another folder.
        if (!HasWildcard(specs))
            choose(specs);
    }
    return chosen;
}

void TUnzipper::SelectEntries(int mode, const std::string& specs)
{
    chosen_ = SelectionOf(mode, specs);
    SelectionMode = mode;
    ExtractSpecs = std::move(chosen_.Specs);
    chosen_.Specs.clear();
}

TExtractRequest TUnzipper::RequestFor(bool useStoredFolders, const std::string& target) const
{
    TExtractRequest request;
    request.Selection = chosen_;
    request.Selection.Mode = SelectionMode;
    request.Selection.Specs = ExtractSpecs;
    // Rows chosen before the list of masks was replaced no longer lead it.
    if (request.Selection.RowSpecs > ExtractSpecs.size())
        request.Selection.RowSpecs = 0;
    request.Target = target;
    request.OverwriteMode = OverwriteMode;
    request.UseStoredFolders = useStoredFolders;
    request.Silent = Silent;
    return request;
}

void TUnzipper::YieldDuringRun()
{
    if (!run_ || run_->Silent)
        return;
    const qint64 now = RunClockMs();
    if (now - run_->LastYield < kRunYieldInterval)
        return;
    run_->LastYield = now;
    QCoreApplication::processEvents();
}

bool TUnzipper::StatusDue()
{
    const qint64 now = RunClockMs();
    if (run_->StatusShown && now - run_->LastStatusShown < kStatusInterval)
        return false;
    run_->StatusShown = true;
    run_->LastStatusShown = now;
    return true;
}

void TUnzipper::RefuseBusy(TExtractOutcome& outcome)
{
    outcome.Busy = true;
    operations::ActivityGate::SayRefused(operations::TActivity::Extraction);
}

const TExtractOutcome& TUnzipper::ExtractTo(bool useStoredFolders, const std::string& target)
{
    return ExtractTo(RequestFor(useStoredFolders, target));
}

const TExtractOutcome& TUnzipper::ExtractTo(const TExtractRequest& request)
{
    // One archive operation at a time: a run asked for from inside another (a command reached
    // through a run's pending events, a password prompt) would share its engine and its window.
    operations::ActivityGate::Token gate(operations::TActivity::Extraction);
    if (run_ || listing_ || !gate.Entered()) {
        LastOutcome = TExtractOutcome();
        RefuseBusy(LastOutcome);
        return LastOutcome;
    }
    LastOutcome = TExtractOutcome();
    LastOutcome.TargetRefused = true;
    // A run the user starts begins uncancelled; a Cancel still ends the rest of its own run.
    CancelRequested = false;
    if (host_)
        host_->SetTrayBusy(true);
    struct TrayBack {
        IUnzipperHost* host;
        ~TrayBack()
        {
            if (host)
                host->SetTrayBusy(false);
            QCoreApplication::processEvents();
        }
    } trayBack{host_};

    const std::string& target = request.Target;
    if (!target.empty() && OnOpticalMedia(target)) {
        platform::Ui().MessageBox(nullptr, "Parcelon", "This drive is not a valid drive", platform::MsgIcon::Error,
                                  platform::mbOK);
        return LastOutcome;
    }
    std::error_code ec;
    std::filesystem::path targetPath = target.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(target, ec);
    if (!Viewer() && !std::filesystem::is_directory(targetPath.root_path(), ec))
        return LastOutcome;
    std::string runTarget = targetPath.lexically_normal().string();
    while (runTarget.size() > 1 && runTarget.back() == '/')
        runTarget.pop_back();
    // BH runs show no progress window; a self-extracting BH goes through the same reader.
    const bool silent = request.Silent || !FormatRow(ArcLister1.ArcType).progressWindow;
    TExtractRun run(request, runTarget, silent);
    // The shown folders are read once after the run, not once for every file it writes.
    const auto watchPause = RunWindows().PauseFolderViews(QString::fromStdString(run.Target));

    OpenStatusform(false, QString::fromStdString(ArchiveName), Viewer() ? QString() : kSearchingText, run.Silent,
                   [this] { CancelExtraction(); });
    QCoreApplication::processEvents();
    run.Outcome.Written.reserve(EntryNames.size());

    struct RunScope {
        TExtractRun*& current;
        RunScope(TExtractRun*& slot, TExtractRun& run) : current(slot) { current = &run; }
        ~RunScope() { current = nullptr; }
    } scope{run_, run};
    run.LastYield = RunClockMs();
    ExtractWithEngine(run);
    if (ZipEngineMode)
        ExtractWithZipEngine(run);
    run.Outcome.Cancelled = CancelRequested;

    FreeStatusform();
    LastOutcome = std::move(run.Outcome);
    return LastOutcome;
}

void TUnzipper::BindReader(engine::TUnBase& reader, const TExtractRequest& request)
{
    reader.UseStoredDirs = false;
    reader.OnProgress = [this](engine::TAwkMain*, const std::string& fn, uint8_t p) { UnZIP1Progress(fn, p); };
    reader.OnBegin = [this](engine::TAwkMain*, const std::string& fn, int, bool& extract) { UnZIP1Begin(fn, extract); };
    // "Always overwrite" answers yes without looking: the reader then need not look for every
    // output either (a file-system look-up per entry, a good part of a run of small files).
    if (request.OverwriteMode == 0)
        reader.OnFileExists = nullptr;
    else
        reader.OnFileExists = [this](engine::TAwkMain*, const std::string& fn, bool& accept) { UnZIP1FileExists(fn, accept); };
    reader.OnEnd = [this](engine::TAwkMain*, const std::string& fn, bool passed) { UnZIP1End(fn, passed); };
    // Copies of exact stored names: a reader that can pass the other entries over unread does.
    if (request.Selection.Exact) {
        const auto* exact = &request.Selection.ExactPaths;
        reader.Wanted = [exact](const std::string& stored) { return exact->count(Upper(stored)) != 0; };
    } else {
        reader.Wanted = nullptr;
    }
    reader.FolderEntries = true;
    reader.ProgressIntervalMs = kProgressIntervalMs;
    reader.OnError = [this](engine::TAwkMain*, const std::string& fn, const std::string&, int code) {
        UnZIP1Error(fn, code);
    };
    reader.OnGetPassword = [this](engine::TAwkMain*, const std::string& fn, std::string& password, bool& again) {
        UnZIP1GetPassword(fn, password, again);
    };
}

void TUnzipper::ExtractWithEngine(TExtractRun& run)
{
    ReaderChoice choice = ChooseReader(ArcLister1.ArcType);
    if (!choice.reader) {
        // HA is offered for extraction but the engine only lists it: say so rather than close
        // the progress window on an empty folder as if all had gone well.
        if (CanExtract())
            UnZIP1Error(ArchiveName, engine::msg::UnsupportedMethod);
        return;
    }
    engine::TUnBase& reader = *choice.reader;
    run.Reader = &reader;
    struct ReaderBack {
        engine::TUnBase*& reader;
        ~ReaderBack() { reader = nullptr; }
    } readerBack{run.Reader};
    // Every reader answers to the same handlers, GZIP's too: without them a GZIP run would
    // overwrite files the user chose to keep, ignore Cancel and fail without a word.
    const TExtractRequest& request = run.Request;
    const TExtractSelection& chosen = request.Selection;
    BindReader(reader, request);
    if (!choice.progress)
        reader.OnProgress = nullptr;
    try {
        // The listing just detected the archive: the reader takes what it found.
        reader.SetArchiveFile(ArcLister1.GetArchiveFile(), ArcLister1.Detected());
        reader.SetExtractDir(run.Target);
        reader.UseStoredDirs = request.UseStoredFolders;
        std::size_t next = 0;
        // The walks for chosen rows make no folder entry: the folders of the chosen files are
        // made with them.
        const bool rowWalks = !chosen.Exact && chosen.RowSpecs <= chosen.Specs.size();
        if (rowWalks && chosen.RowSpecs > 1) {
            // Thousands of chosen rows: one walk of the archive takes them all, where a walk
            // per row would read the archive once for each of them.
            struct RowPass {
                bool& on;
                explicit RowPass(bool& flag) : on(flag) { on = true; }
                ~RowPass() { on = false; }
            } rowPass{run.RowPass};
            if (choice.resetPerSpec)
                StatusPercent(0);
            reader.FolderEntries = false;
            reader.SetFileSpec("*.*");
            reader.ExtractEntries();
            next = chosen.RowSpecs;
        }
        for (; next < chosen.Specs.size(); ++next) {
            if (choice.resetPerSpec)
                StatusPercent(0);
            reader.FolderEntries = !(rowWalks && next < chosen.RowSpecs);
            reader.SetFileSpec(chosen.Specs[next]);
            reader.ExtractEntries();
        }
    } catch (const engine::E_RAISE&) {
        // already reported through the reader's error event; the run ends here
    } catch (const engine::EEngineBusy&) {
        // Another engine operation holds the engine: nothing of this run was read.
        RefuseBusy(run.Outcome);
    }
}

void TUnzipper::ExtractWithZipEngine(TExtractRun& run)
{
    const TExtractRequest& request = run.Request;
    // Spanning does not exist here, and the library refuses freshen and update while the mode
    // is on: extraction always runs with it off.
    ZipLibrary1.MultidiskMode = false;
    ZipLibrary1.FilesToProcess = request.Selection.Specs;
    ZipLibrary1.UsePaths = request.UseStoredFolders;
    ZipLibrary1.ExtractDirectory = run.Target;
    // 0 overwrites, 1 keeps every existing file, 2 replaces only older files.
    ZipLibrary1.Overwrite = request.OverwriteMode == 1 ? ziplib::xowNever : ziplib::xowAlways;
    run.LibraryTargets.clear();
    const int result = ZipLibrary1.Extract(request.OverwriteMode == 2 ? 2 : 0);
    // The library names the files it starts; a file counts as written when its name now holds
    // a file that was not there before.
    for (const TExtractRun::LibraryTarget& t : run.LibraryTargets) {
        struct stat st;
        if (::lstat(t.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        if (!t.existed || t.inode != st.st_ino || t.mtimeNs != mtime)
            run.Outcome.Written.push_back(t.path);
    }
    run.LibraryTargets.clear();
    if (result != 0) {
        if (result != ziplib::zrAborted || !CancelRequested)
            ++run.Outcome.Errors;
        ShowZipResult(result, ZipLibrary1.ZipFileName);
    }
}

void TUnzipper::NoteLibraryTarget(const std::string& storedName)
{
    if (!run_ || RelativeStoredPath(storedName).empty())
        return;
    TExtractRun::LibraryTarget t;
    t.path = run_->OutputPathOf(storedName);
    struct stat st;
    if (::lstat(t.path.c_str(), &st) == 0) {
        t.existed = true;
        t.inode = st.st_ino;
        t.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    run_->LibraryTargets.push_back(t);
}

void TUnzipper::UnZIP1FileExists(const std::string& FN, bool& Accept)
{
    const int mode = run_ ? run_->Request.OverwriteMode : OverwriteMode;
    if (mode == 0) {
        Accept = true;
        return;
    }
    Accept = false;
    struct CountRefusal {
        TExtractRun* run;
        bool& accept;
        ~CountRefusal()
        {
            if (!accept && run)
                ++run->Outcome.Refused;
        }
    } count{run_, Accept};
    if (mode != 2 || !run_)
        return;
    const engine::TDateTime* entry = run_->StampOfOutput(Upper(FN), EntryNames, EntryStamps);
    if (!entry)
        return;
    struct stat st;
    if (::stat(FN.c_str(), &st) != 0)
        return;
    Accept = Seconds(*entry) > Seconds(engine::UnixToDateTime(st.st_mtime));
}

void TUnzipper::UnZIP1Begin(const std::string&, bool& Extract)
{
    Extract = !CancelRequested;
    if (!run_)
        return;
    // Rows chosen in the list name their folder too: the reader says which stored entry it
    // asks about, so a same-named file of another folder never takes a chosen row's place.
    const bool unchosen = Extract && run_->Reader && run_->KeepUnselected(run_->Reader->StoredPath);
    if (unchosen)
        Extract = false;
    // The walk for the chosen rows passes every entry: the others are not refusals.
    if (!Extract && !(unchosen && (run_->RowPass || run_->Request.Selection.Exact)))
        ++run_->Outcome.Refused;
    YieldDuringRun();
}

void TUnzipper::UnZIP1End(const std::string& FN, bool passed)
{
    if (!run_)
        return;
    if (passed)
        run_->Outcome.Written.push_back(FN);
    else
        ++run_->Outcome.Failed;
}

void TUnzipper::UnZIP1GetPassword(const std::string&, std::string& Password, bool& TryAgain)
{
    HideStatusform();
    const std::optional<QString> typed = AskRunPassword(true);
    TryAgain = typed.has_value();
    if (typed)
        Password = typed->toStdString();  // not a path
    if (run_ && !run_->Silent)
        ShowStatusform();
}

void TUnzipper::UnZIP1Progress(const std::string& FN, int Progress)
{
    if (!run_ || run_->Silent)
        return;
    YieldDuringRun();
    if (!StatusDue())
        return;
    StatusEntryAt(QString::fromStdString(ShownFileName(FN)), Progress);
}

void TUnzipper::ZipLibrary1PwdQuery(ziplib::TZipLibPwdQuery& record)
{
    HideStatusform();
    const std::optional<QString> typed = AskRunPassword(true);
    if (typed) {
        record.Password = typed->left(kPasswordLength).toStdString();  // not a path
        record.Reply = 2;
    } else {
        record.Reply = 1;
    }
    if (run_ && !run_->Silent)
        ShowStatusform();
}

void TUnzipper::ZipLibrary1Status(const ziplib::TZipLibFileStats& record)
{
    // Abort and Esc of the progress window stop the zip library too.
    if (CancelRequested)
        ZipLibrary1.AbortRequested = true;
    if (!run_ || run_->Silent)
        return;
    // The library calls for every block it writes: the window gets its events every few
    // milliseconds, not at every call.
    YieldDuringRun();
    if (CancelRequested)
        ZipLibrary1.AbortRequested = true;
    if (!StatusDue())
        return;
    StatusEntryAt(QString::fromStdString(ShownFileName(record.FileName)), record.PercentDone);
}

void TUnzipper::ZipLibrary1Extracting()
{
    StatusPercent(0);
    if (CancelRequested)
        ZipLibrary1.AbortRequested = true;
}

void TUnzipper::ZipLibrary1Newdisk(int disk)
{
    if (platform::Ui().MessageBox(nullptr, "Parcelon", "Please insert disk # " + QString::number(disk),
                                  platform::MsgIcon::Information, platform::mbOKCancel)
        == platform::mrCancel) {
        CancelExtraction();
        ZipLibrary1.AbortRequested = true;
    }
}

const TExtractOutcome& TUnzipper::ExtractStoredNames(const std::vector<std::string>& names, const std::string& target,
                                                     bool useStoredFolders)
{
    TExtractRequest request;
    request.Selection.Exact = true;
    for (const std::string& name : names)
        request.Selection.ExactPaths.insert(Upper(RelativeStoredPath(name)));
    // The engine's readers walk the archive once and take the chosen entries; the zip library
    // matches the names themselves.
    request.Selection.Specs = ZipEngineMode ? names : std::vector<std::string>{"*.*"};
    request.Target = target;
    request.OverwriteMode = 0;
    request.UseStoredFolders = useStoredFolders;
    request.Silent = true;
    return ExtractTo(request);
}
