// The extraction operations of TUnzipper.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QStorageInfo>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/path_parts.h"
#include "engine/core/safe_path.h"
#include "engine/messages.h"
#include "operations/archive_formats.h"
#include "operations/run_windows.h"
#include "operations/unzipper.h"
#include "operations/shown_name.h"
#include "operations/unzipper_readers.h"
#include "operations/xb_string.h"
#include "operations/zip_result.h"
#include "platform/ui_service.h"

namespace {

std::string WithoutDrive(const std::string& name)
{
    if (name.size() >= 2 && name[1] == ':')
        return name.substr(2);
    return name;
}

// The stored name as a relative path with "/" ("\" and "/" both separate).
std::string RelativeStoredPath(const std::string& name) { return engine::ConfineStoredName(WithoutDrive(name)); }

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

bool TExtractOutcome::Wrote(const std::string& path) const
{
    return std::find(Written.begin(), Written.end(), path) != Written.end();
}

void TUnzipper::SelectEntries(int mode, const std::string& specs)
{
    ExtractSpecs.clear();
    selectedPaths_.clear();
    selectedNames_.clear();
    rowSpecs_ = 0;
    SelectionMode = mode;
    auto choose = [this](const std::string& stored) {
        const std::string path = Upper(RelativeStoredPath(stored));
        selectedNames_.insert(engine::StoredNamePart(path));
        selectedPaths_.insert(path);
    };
    QItemSelectionModel* selection = TargetView ? RunWindows().SelectionOf(TargetView) : nullptr;
    if (mode == 0 && selection && Model()) {
        QModelIndexList rows = selection->selectedRows();
        std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        for (const QModelIndex& index : rows) {
            const TArchiveRow& row = Model()->Row(index.row());
            ExtractSpecs.push_back(row.Path + row.Name);
            choose(row.Path + row.Name);
        }
        rowSpecs_ = ExtractSpecs.size();
    }
    if (mode == 1)
        ExtractSpecs.push_back("*.*");
    if (mode >= 0 && mode <= 2 && !specs.empty()) {
        FParse1.SetText(specs);
        bool first = true;
        for (std::string word = FParse1.GetNextWord(); !word.empty(); word = FParse1.GetNextWord()) {
            if (!(first && word == "*.*"))
                ExtractSpecs.push_back(word);
            first = false;
        }
    }
    if (mode == 3 && !specs.empty()) {
        ExtractSpecs.push_back(specs);
        // One row's folder and name: that entry, not a same-named one of another folder.
        if (!HasWildcard(specs))
            choose(specs);
    }
}

bool TUnzipper::KeepUnselected(const engine::TUnBase& reader) const
{
    if (rowPass_)
        return selectedPaths_.count(Upper(reader.StoredPath)) == 0;
    if (exactSelection_)
        return exactPaths_.count(Upper(reader.StoredPath)) == 0;
    if (selectedPaths_.empty() || reader.StoredPath.empty())
        return false;
    const std::string path = Upper(reader.StoredPath);
    if (selectedPaths_.count(path) != 0)
        return false;
    // With stored folders only the chosen rows come out; without, the name matching stays,
    // but no other entry may land on a chosen row's file.
    if (runUsesStoredFolders_)
        return true;
    return selectedNames_.count(engine::StoredNamePart(path)) != 0;
}

void TUnzipper::YieldDuringRun()
{
    if (runSilent_)
        return;
    const qint64 now = RunClockMs();
    if (now - lastRunYield_ < kRunYieldInterval)
        return;
    lastRunYield_ = now;
    QCoreApplication::processEvents();
}

bool TUnzipper::RunIsSilent() const { return runSilent_; }

bool TUnzipper::StatusDue()
{
    const qint64 now = RunClockMs();
    if (statusShown_ && now - lastStatusShown_ < kStatusInterval)
        return false;
    statusShown_ = true;
    lastStatusShown_ = now;
    return true;
}

const TExtractOutcome& TUnzipper::ExtractTo(bool useStoredFolders, const std::string& target)
{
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

    if (!target.empty() && OnOpticalMedia(target)) {
        platform::Ui().MessageBox(nullptr, "Parcelon", "This drive is not a valid drive", platform::MsgIcon::Error,
                                  platform::mbOK);
        return LastOutcome;
    }
    std::error_code ec;
    std::filesystem::path targetPath = target.empty() ? std::filesystem::current_path(ec) : std::filesystem::absolute(target, ec);
    if (!Viewer() && !std::filesystem::is_directory(targetPath.root_path(), ec))
        return LastOutcome;
    LastOutcome.TargetRefused = false;
    runTarget_ = targetPath.lexically_normal().string();
    while (runTarget_.size() > 1 && runTarget_.back() == '/')
        runTarget_.pop_back();
    runUsesStoredFolders_ = useStoredFolders;
    // The shown folders are read once after the run, not once for every file it writes.
    const auto watchPause = RunWindows().PauseFolderViews(QString::fromStdString(runTarget_));
    // BH runs show no progress window; a self-extracting BH goes through the same reader.
    runSilent_ = Silent || !FormatRow(ArcLister1.ArcType).progressWindow;

    OpenStatusform(false, QString::fromStdString(ArchiveName), Viewer() ? QString() : kSearchingText, runSilent_,
                   [this] { CancelExtraction(); });
    QCoreApplication::processEvents();

    outputPaths_.clear();
    outputPathsMade_ = false;
    LastOutcome.Written.reserve(EntryNames.size());

    struct RunFlag {
        bool& running;
        explicit RunFlag(bool& r) : running(r) { running = true; }
        ~RunFlag() { running = false; }
    } runFlag{running_};
    lastRunYield_ = RunClockMs();
    statusShown_ = false;
    ExtractWithEngine(useStoredFolders, runTarget_);
    if (ZipEngineMode)
        ExtractWithZipEngine(useStoredFolders, runTarget_);
    LastOutcome.Cancelled = CancelRequested;

    FreeStatusform();
    runSilent_ = false;
    return LastOutcome;
}

void TUnzipper::BindReader(engine::TUnBase& reader)
{
    reader.UseStoredDirs = false;
    reader.OnProgress = [this](engine::TAwkMain*, const std::string& fn, uint8_t p) { UnZIP1Progress(fn, p); };
    reader.OnBegin = [this](engine::TAwkMain*, const std::string& fn, int, bool& extract) { UnZIP1Begin(fn, extract); };
    // "Always overwrite" answers yes without looking: the reader then need not look for every
    // output either (a file-system look-up per entry, a good part of a run of small files).
    if (OverwriteMode == 0)
        reader.OnFileExists = nullptr;
    else
        reader.OnFileExists = [this](engine::TAwkMain*, const std::string& fn, bool& accept) { UnZIP1FileExists(fn, accept); };
    reader.OnEnd = [this](engine::TAwkMain*, const std::string& fn, bool passed) { UnZIP1End(fn, passed); };
    // Copies of exact stored names: a reader that can pass the other entries over unread does.
    if (exactSelection_)
        reader.Wanted = [this](const std::string& stored) { return exactPaths_.count(Upper(stored)) != 0; };
    else
        reader.Wanted = nullptr;
    reader.FolderEntries = true;
    reader.ProgressIntervalMs = kProgressIntervalMs;
    reader.OnError = [this](engine::TAwkMain*, const std::string& fn, const std::string&, int code) {
        UnZIP1Error(fn, code);
    };
    reader.OnGetPassword = [this](engine::TAwkMain*, const std::string& fn, std::string& password, bool& again) {
        UnZIP1GetPassword(fn, password, again);
    };
}

void TUnzipper::ExtractWithEngine(bool useStoredFolders, const std::string& target)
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
    runReader_ = &reader;
    struct ReaderBack {
        engine::TUnBase*& reader;
        ~ReaderBack() { reader = nullptr; }
    } readerBack{runReader_};
    // Every reader answers to the same handlers, GZIP's too: without them a GZIP run would
    // overwrite files the user chose to keep, ignore Cancel and fail without a word.
    BindReader(reader);
    if (!choice.progress)
        reader.OnProgress = nullptr;
    try {
        reader.SetArchiveFile(ArcLister1.GetArchiveFile());
        reader.SetExtractDir(target);
        reader.UseStoredDirs = useStoredFolders;
        std::size_t next = 0;
        // The walks for chosen rows make no folder entry: the folders of the chosen files are
        // made with them.
        const bool rowWalks = !exactSelection_ && rowSpecs_ <= ExtractSpecs.size();
        if (rowWalks && rowSpecs_ > 1) {
            // Thousands of chosen rows: one walk of the archive takes them all, where a walk
            // per row would read the archive once for each of them.
            struct RowPass {
                bool& on;
                explicit RowPass(bool& flag) : on(flag) { on = true; }
                ~RowPass() { on = false; }
            } rowPass{rowPass_};
            if (choice.resetPerSpec)
                StatusPercent(0);
            reader.FolderEntries = false;
            reader.SetFileSpec("*.*");
            reader.ExtractEntries();
            next = rowSpecs_;
        }
        for (; next < ExtractSpecs.size(); ++next) {
            if (choice.resetPerSpec)
                StatusPercent(0);
            reader.FolderEntries = !(rowWalks && next < rowSpecs_);
            reader.SetFileSpec(ExtractSpecs[next]);
            reader.ExtractEntries();
        }
    } catch (const engine::E_RAISE&) {
        // already reported through the reader's error event; the run ends here
    } catch (const engine::EEngineBusy&) {
    }
}

void TUnzipper::ExtractWithZipEngine(bool useStoredFolders, const std::string& target)
{
    // Spanning does not exist here, and the library refuses freshen and update while the mode
    // is on: extraction always runs with it off.
    ZipLibrary1.MultidiskMode = false;
    ZipLibrary1.FilesToProcess = ExtractSpecs;
    ZipLibrary1.UsePaths = useStoredFolders;
    ZipLibrary1.ExtractDirectory = target;
    // 0 overwrites, 1 keeps every existing file, 2 replaces only older files.
    ZipLibrary1.Overwrite = OverwriteMode == 1 ? ziplib::xowNever : ziplib::xowAlways;
    libraryTargets_.clear();
    const int result = ZipLibrary1.Extract(OverwriteMode == 2 ? 2 : 0);
    // The library names the files it starts; a file counts as written when its name now holds
    // a file that was not there before.
    for (const LibraryTarget& t : libraryTargets_) {
        struct stat st;
        if (::lstat(t.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const long long mtime = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        if (!t.existed || t.inode != st.st_ino || t.mtimeNs != mtime)
            LastOutcome.Written.push_back(t.path);
    }
    libraryTargets_.clear();
    if (result != 0) {
        if (result != ziplib::zrAborted || !CancelRequested)
            ++LastOutcome.Errors;
        ShowZipResult(result, ZipLibrary1.ZipFileName);
    }
}

void TUnzipper::NoteLibraryTarget(const std::string& storedName)
{
    if (!running_)
        return;
    const std::string rel = RelativeStoredPath(storedName);
    if (rel.empty())
        return;
    LibraryTarget t;
    t.path = runTarget_ + "/" + (runUsesStoredFolders_ ? rel : engine::StoredNamePart(rel));
    struct stat st;
    if (::lstat(t.path.c_str(), &st) == 0) {
        t.existed = true;
        t.inode = st.st_ino;
        t.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    libraryTargets_.push_back(t);
}

const engine::TDateTime* TUnzipper::StampOfOutput(const std::string& upperPath)
{
    if (!outputPathsMade_) {
        outputPathsMade_ = true;
        outputPaths_.reserve(EntryNames.size());
        for (std::size_t i = 0; i < EntryNames.size() && i < EntryStamps.size(); ++i) {
            const std::string rel = RelativeStoredPath(EntryNames[i]);
            // The first entry of a path answers for it, as a search from the top would.
            outputPaths_.emplace(Upper(runTarget_ + "/" + (runUsesStoredFolders_ ? rel : engine::StoredNamePart(rel))), i);
        }
    }
    const auto at = outputPaths_.find(upperPath);
    return at == outputPaths_.end() ? nullptr : &EntryStamps[at->second];
}

void TUnzipper::UnZIP1FileExists(const std::string& FN, bool& Accept)
{
    if (OverwriteMode == 0) {
        Accept = true;
        return;
    }
    Accept = false;
    struct CountRefusal {
        TUnzipper& self;
        bool& accept;
        ~CountRefusal()
        {
            if (!accept && self.running_)
                ++self.LastOutcome.Refused;
        }
    } count{*this, Accept};
    if (OverwriteMode != 2)
        return;
    const engine::TDateTime* entry = StampOfOutput(Upper(FN));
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
    // Rows chosen in the list name their folder too: the reader says which stored entry it
    // asks about, so a same-named file of another folder never takes a chosen row's place.
    const bool unchosen = Extract && runReader_ && KeepUnselected(*runReader_);
    if (unchosen)
        Extract = false;
    // The walk for the chosen rows passes every entry: the others are not refusals.
    if (!Extract && running_ && !(unchosen && (rowPass_ || exactSelection_)))
        ++LastOutcome.Refused;
    YieldDuringRun();
}

void TUnzipper::UnZIP1End(const std::string& FN, bool passed)
{
    if (!running_)
        return;
    if (passed)
        LastOutcome.Written.push_back(FN);
    else
        ++LastOutcome.Failed;
}

void TUnzipper::UnZIP1GetPassword(const std::string&, std::string& Password, bool& TryAgain)
{
    HideStatusform();
    const std::optional<QString> typed = AskRunPassword(true);
    TryAgain = typed.has_value();
    if (typed)
        Password = typed->toStdString();
    if (!runSilent_)
        ShowStatusform();
}

void TUnzipper::UnZIP1Progress(const std::string& FN, int Progress)
{
    if (runSilent_)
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
        record.Password = typed->left(kPasswordLength).toStdString();
        record.Reply = 2;
    } else {
        record.Reply = 1;
    }
    if (!runSilent_)
        ShowStatusform();
}

void TUnzipper::ZipLibrary1Status(const ziplib::TZipLibFileStats& record)
{
    // Abort and Esc of the progress window stop the zip library too.
    if (CancelRequested)
        ZipLibrary1.AbortRequested = true;
    if (runSilent_)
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
    const int overwrite = OverwriteMode;
    const int mode = SelectionMode;
    const std::vector<std::string> specs = ExtractSpecs;
    const bool silent = Silent;
    exactPaths_.clear();
    for (const std::string& name : names)
        exactPaths_.insert(Upper(RelativeStoredPath(name)));
    // The engine's readers walk the archive once and take the chosen entries; the zip library
    // matches the names themselves.
    ExtractSpecs = ZipEngineMode ? names : std::vector<std::string>{"*.*"};
    SetOverwriteMode(0);
    Silent = true;
    exactSelection_ = true;
    ExtractTo(useStoredFolders, target);
    exactSelection_ = false;
    exactPaths_.clear();
    Silent = silent;
    SetOverwriteMode(overwrite);
    SelectionMode = mode;
    ExtractSpecs = specs;
    return LastOutcome;
}
