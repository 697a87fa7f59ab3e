// TZipper: components, format and reset, option setters, paths and filters, the archive name,
// comments and the components' handlers. The runs are in zipper_execute.cpp and
// zipper_delete.cpp, definition files and favourites in zipper_definition.cpp.
#include "operations/zipper.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <filesystem>

#include "engine/core/components.h"
#include "engine/core/dos_time.h"
#include "engine/core/shared_routines.h"
#include "engine/messages.h"
#include "operations/archive_names.h"
#include "operations/job_archive.h"
#include "operations/run_windows.h"
#include "operations/wait_cursor.h"
#include "operations/word_parser_configs.h"
#include "operations/xb_compat.h"
#include "operations/xb_string.h"
#include "operations/zip_result.h"
#include "platform/settings_key.h"
#include "platform/settings_store.h"
#include "platform/ui_service.h"
#include "platform/work_folders.h"

// Points at the first TZipper constructed: the constructor sets it only while it is null, and the
// destructor clears it only when it points at the object being destroyed.
TZipper* Zipper = nullptr;

namespace {

using platform::TRegistry;

// The first-run default of a settings value: what a missing value stands for.
QVariant FirstRunDefault(const char* subkey, const char* name)
{
    // The first entry whose subkey and name both match, ignoring case, wins. With no match an
    // invalid QVariant comes back, and StandardInteger turns that into 0 through toInt().
    for (const SettingDefault& d : FirstRunDefaults())
        if (QString(d.subkey).compare(subkey, Qt::CaseInsensitive) == 0 &&
            QString(d.name).compare(name, Qt::CaseInsensitive) == 0)
            return d.value;
    return {};
}

// An integer or Boolean of the "Standard" group. The first run writes them all; a settings file
// from before that (or one Parcelpeek meets first) gives the first-run default instead of failing.
int StandardInteger(const char* name)
{
    TRegistry reg(platform::HKEY_USERS);
    try {
        // Any registry exception is swallowed, so a missing key, a missing value and a failed read
        // all fall through to the first-run default below.
        if (reg.OpenKey(SettingsSubkey("Standard"), true) && reg.ValueExists(name))
            return reg.ReadInteger(name);
    } catch (const platform::ERegistryException&) {
    }
    return FirstRunDefault("Standard", name).toInt();
}

// The extension of a path's file name from its last ".", with the dot, lower-cased; empty
// without one.
std::string LowerExtension(const std::string& path)
{
    const std::string name = engine::ExtractFileName(path);
    // rfind takes the last dot: "Report.TXT" gives ".txt", "a.tar.gz" gives ".gz", "a." gives "."
    // and ".profile" gives ".profile", because the dot at position 0 is found.
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return {};
    std::string ext = name.substr(dot);
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The system's contains test: an empty search text is found nowhere.
bool Contains(const std::string& text, const std::string& search)
{
    // A substring test on the lowered filter text: with ExcludeText "*.bak *.tmp", the extension
    // ".tmp" is found. A file with no extension searches for "", so it is never excluded and, in
    // AddPath's include test, never included.
    return !search.empty() && text.find(search) != std::string::npos;
}

// A volume's root: "/" or a folder on another device than its parent (a mount point).
bool IsDriveRoot(const std::string& path)
{
    std::string p = path;
    // Trailing slashes are stripped, but a lone "/" is kept and counts as a root.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (p == "/")
        return true;
    struct stat st, parent;
    // A missing path or a non-directory is never a root.
    if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    const std::string up = std::filesystem::path(p).parent_path().string();
    // For "/mnt/usb" the parent is "/mnt". A relative name such as "data" has an empty parent and
    // is compared with "/". A different st_dev means the folder is a mount point.
    return ::stat(up.empty() ? "/" : up.c_str(), &parent) == 0 && parent.st_dev != st.st_dev;
}

}  // namespace

TZipper::TZipper(IZipperHost* host, QObject* parent) : QObject(parent), host_(host)
{
    setObjectName("Zipper");
    if (!Zipper)
        Zipper = this;
    // The parser is configured before its word-length limit is set. WordsOf and
    // SelectEntries-style loops rely on this parser's word splitting.
    ConfigureForJobs(FParse1);
    FParse1.MAX_WORD_LENGTH = 255;
    // An initial level only: ResetJob sets the compression again from the settings.
    ZipLibrary1.Compression = 6;
    ZipLibrary1.StoredExtensions = ".ZIP;.LZH;.ARC;.ARJ;.ZOO";
    ZipLibrary1.MultidiskMode = false;
    LHA.MakeDirectories = false;
    LHA.SafeMode = Viewer();
    LHA.VerifyMode = false;
    LHA.AllowDuplicates = false;
    LHA.ExceptionOnFileError = true;
    LHA.Confirm = false;
    LHA.CheckSpaceBeforeExpand = false;
    LHA.ConfirmMessages = {"Please confirm", "Compress %s as %s?", "Expand %s to %s?", "Delete %s from the archive?",
                           "Verify archive integrity of %s?"};
    Scan.Directory = "/";
    Scan.FileSpecs = "*.*";
    Match1.CaseSensitive = false;
    Match1.SourceIsFile = false;
    Bh.SetDefaultExt("BH");
    Bh.RecurseDirs = false;
    Bh.StoreDirs = false;
    Bh.Switch = engine::TSwitch::swAdd;
    ConfigureForJobController(FileOperator1);
    FileOperator1.ProgressTitle = "File Operation";
    // Handlers are bound after every component has been configured, so the lambdas capture a fully
    // set-up object.
    BindComponents();
}

TZipper::~TZipper()
{
    if (Zipper == this)
        Zipper = nullptr;
}

void TZipper::BindComponents()
{
    // Adding and updating share one handler, so moved-file bookkeeping and progress cover both
    // kinds of entry.
    ZipLibrary1.OnAdding = [this](const ziplib::TZipLibFileStats& r) { ZipLibrary1Adding(r); };
    ZipLibrary1.OnUpdating = [this](const ziplib::TZipLibFileStats& r) { ZipLibrary1Adding(r); };
    ZipLibrary1.OnFileComment = [this](ziplib::TZipLibFileComment& r) { ZipLibrary1FileComment(r); };
    ZipLibrary1.OnPwdQuery = [this](ziplib::TZipLibPwdQuery& r) { ZipLibrary1PwdQuery(r); };
    ZipLibrary1.OnStatus = [this](const ziplib::TZipLibFileStats& r) { ZipLibrary1Status(r); };
    ZipLibrary1.OnNewdisk = [this](int n) { ZipLibrary1Newdisk(n); };
    LHA.OnCheckFile = [this](const std::string& path, std::string& newPath, int32_t dateTime,
                             engine::TCompLHAProcessMode mode) { LHACheckFile(path, newPath, dateTime, mode); };
    LHA.OnShowProgress = [this](int32_t& percent) { LHAShowProgress(percent); };
    Bh.OnBegin = [this](engine::TAwkMain*, const std::string& fn, int, bool& extract) { BhBegin(fn, extract); };
    Bh.OnError = [this](engine::TAwkMain*, const std::string& fn, const std::string& volume, int code) {
        BhError(fn, volume, code);
    };
    // Each read event appends the engine's current FileName to its own FileSpec through BhRead.
    Bh.OnRead = [this](engine::TAwkMain*, int) { BhRead(); };
    Bh.OnProgress = [this](engine::TAwkMain*, const std::string& fn, uint8_t percent) { BhProgress(fn, percent); };
    Bh.OnMessageDialog = [](const std::string& text) {
        platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromStdString(text), platform::MsgIcon::Information,
                                  platform::mbOK);
    };
}

// ---- folders ----

std::string TZipper::TempFolder() const
{
    // A non-empty folder from the host wins. Without a host, or with an empty answer, the
    // platform's work folder is used.
    const std::string own = host_ ? host_->TempFolder() : std::string();
    return own.empty() ? platform::WorkFolderPaths().temp.toStdString() : own;
}

std::string TZipper::FavoritesFolder() const
{
    const std::string own = host_ ? host_->FavoritesFolder() : std::string();
    return own.empty() ? platform::WorkFolderPaths().favorites.toStdString() : own;
}

// ---- format and reset ----

void TZipper::SetFormat(const std::string& name)
{
    // Exact, case-sensitive comparisons: "zip" or "" leaves all three flags false, and every
    // format-dependent setter below then does nothing.
    ZipJob = name == "Zip";
    LhaJob = name == "Lha";
    BhJob = name == "Bh";
}

void TZipper::LoadDefaultFormat()
{
    // A store that never held the value (a new one, or one set aside as damaged) has the
    // first-run default; a value that is there is compared exactly, and any other leaves no
    // format, so that a job runs nothing.
    QString name = "Zip";
    TRegistry reg(platform::HKEY_USERS);
    try {
        if (reg.OpenKey(SettingsSubkey("Format"), true) && reg.ValueExists("Default"))
            name = reg.ReadString("Default");
    } catch (const platform::ERegistryException&) {
    }
    SetFormat(name.toStdString());
}

std::string TZipper::FormatName() const
{
    // The inverse of SetFormat. It is empty when no format is set, which is also what
    // IsArchiveOfFormat receives in SetArchive.
    return ZipJob ? "Zip" : LhaJob ? "Lha" : BhJob ? "Bh" : "";
}

void TZipper::ResetJob()
{
    AddedPaths.clear();
    FileComments.clear();
    ExcludeList.clear();
    IncludeList.clear();
    IncludeText.clear();
    ExcludeText.clear();
    // "01/01/80" is the value DateFilterActive treats as no filter, so a reset job filters by no
    // date even if DateFilterOn is later set without a new date.
    ModifiedSince = "01/01/80";
    DefinitionPath.clear();
    DefinitionBeside = false;
    FavoriteJob = false;
    DateFilterOn = false;
    IncludeFilterOn = false;
    ExcludeFilterOn = false;
    FolderAdded = false;
    archiveRefused_ = true;  // until SetArchive names the archive for the engines again
    exactDelete_ = false;
    exactNames_.clear();

    // All settings are read before any component is touched. A missing value gives its first-run
    // default, and an unknown name gives 0.
    const int compression = StandardInteger("Compression");
    const bool usePaths = StandardInteger("UsePaths") != 0;
    const bool folders = StandardInteger("IncludeDirectoryEntries") != 0;
    const bool recurse = StandardInteger("Recurse") != 0;
    const bool hidden = StandardInteger("IncludeHiddenFiles") != 0;

    // Every option is first put back to a fixed value and then overwritten from the settings
    // below, so nothing from the previous job survives.
    ZipLibrary1.IncludeDirectoryEntries = false;
    ZipLibrary1.Recurse = false;
    ZipLibrary1.MoveFiles = false;
    ZipLibrary1.IncludeHiddenFiles = false;
    ZipLibrary1.UsePaths = false;
    ZipLibrary1.MultidiskMode = false;
    ZipLibrary1.ClearDisks = false;
    ZipLibrary1.Compression = 6;
    ZipLibrary1.Password.clear();
    ZipLibrary1.ZipFileName.clear();
    ZipLibrary1.FilesToProcess.clear();
    ZipLibrary1.AbortRequested = false;
    ZipLibrary1.FilesNewerThan = 0;
    ZipLibrary1.SkipFiles.clear();
    ZipLibrary1.ExactNames = false;
    // Out-of-range settings are clamped: a stored 12 becomes 9, and -1 becomes 0.
    ZipLibrary1.Compression = std::clamp(compression, 0, 9);
    ZipLibrary1.UsePaths = usePaths;
    ZipLibrary1.IncludeDirectoryEntries = folders;
    ZipLibrary1.Recurse = recurse;
    ZipLibrary1.IncludeHiddenFiles = hidden;

    LHA.FilesToProcess.clear();
    LHA.CompressionMethod = engine::TCompLHAMethod::colh1;
    LHA.ArchiveType = engine::TCompLHAArchiveType::caLHARC;
    LHA.ForceUpperCase = false;  // names are stored as they are spelt on disk
    // UsePaths and Recurse reach all three engines whatever the current format, because the format
    // may change after the reset. Recurse is also kept for the scans in AddPath.
    LHA.StorePath = usePaths;
    LHA.Password.clear();

    Bh.SetArchiveFile("");
    Bh.FileSpec.clear();
    Bh.ExactNames = false;
    Bh.Switch = engine::TSwitch::swAdd;
    Bh.StoreDirs = usePaths;
    Bh.RecurseDirs = recurse;
    Bh.Password.clear();
    Recurse = recurse;
}

// ---- options ----

void TZipper::SetUsePaths(bool on)
{
    // Only the current format's engine changes. With no format set, the call is a no-op.
    if (ZipJob)
        ZipLibrary1.UsePaths = on;
    else if (LhaJob)
        LHA.StorePath = on;
    else if (BhJob)
        Bh.StoreDirs = on;
}

void TZipper::SetRecurse(bool on)
{
    // Recurse is kept even for LHA, which has no recurse switch here: AddPath's folder scans read
    // it.
    Recurse = on;
    if (ZipJob)
        ZipLibrary1.Recurse = on;
    else if (BhJob)
        Bh.RecurseDirs = on;
}

void TZipper::SetCompression(int level)
{
    if (ZipJob)
        ZipLibrary1.Compression = std::clamp(level, 0, 9);
}

void TZipper::SetMoveFiles(bool on)
{
    if (ZipJob)
        ZipLibrary1.MoveFiles = on;
}

void TZipper::SetIncludeHidden(bool on)
{
    if (ZipJob)
        ZipLibrary1.IncludeHiddenFiles = on;
}

void TZipper::SetIncludeFolders(bool on)
{
    if (ZipJob)
        ZipLibrary1.IncludeDirectoryEntries = on;
}

void TZipper::SetMultidisk(bool on)
{
    if (ZipJob)
        ZipLibrary1.MultidiskMode = on;
}

void TZipper::SetEraseDisk(bool on)
{
    if (ZipJob)
        ZipLibrary1.ClearDisks = on;
}

bool TZipper::DateFilterActive() const
{
    if (!DateFilterOn)
        return false;
    // "01/01/80", an empty text and a text that is no date all mean: no date filter.
    const auto date = StrToDate(ModifiedSince);
    // StrToDate answers empty for a text that is no date, so the filter is off unless the date
    // parses and differs from the 1980 default.
    return date && *date != QDate(1980, 1, 1);
}

void TZipper::SetModifiedSince(const std::string& date)
{
    // The filter is switched on even for the default date. DateFilterActive still reports it off
    // until a real date is given.
    DateFilterOn = true;
    ModifiedSince = date;
    if (ZipJob)
        ZipLibrary1.FilesNewerThan =
            DateFilterActive() ? QDateTime(*StrToDate(date), QTime(0, 0)).toSecsSinceEpoch() : 0;
}

void TZipper::SetPassword(const std::string& password)
{
    Password = AllTrim(password);
    // Lha and Bh archives are not encrypted: the password only reaches the definition file.
    if (ZipJob)
        ZipLibrary1.Password = Password;
}

// ---- paths and filters ----

void TZipper::AddPath(const std::string& path)
{
    // Every path is kept in order. ZipLibrary1FileComment pairs these by index with FileComments.
    AddedPaths.push_back(path);
    if (ZipJob) {
        // Ordinary files and folders go to the library as they are. Only a volume root is expanded
        // here.
        if (!IsDriveRoot(path)) {
            ZipLibrary1.FilesToProcess.push_back(path);
            return;
        }
        WaitCursor wait;
        const std::string root = engine::AddBackslash(path);
        std::error_code ec;
        // When Viewer() is true, the scan honours Recurse, the date filter, IncludeList (or "*.*")
        // and the extensions found in ExcludeText.
        if (Viewer()) {
            // Parcelpeek queues the root's files found by the scan, never the root or folders.
            Scan.Directory = QString::fromStdString(root);
            Scan.IncSubDir = Recurse;
            Scan.FileAge = -1;
            if (DateFilterActive()) {
                // FileAge is the number of days from the filter date to today, with LessOrEqual as
                // the comparison. A date ten days back gives 10.
                Scan.FileAge = static_cast<int>(StrToDate(ModifiedSince)->daysTo(QDate::currentDate()));
                Scan.FileAgeComp = platform::TFileScan::AgeComp::LessOrEqual;
            }
            const std::vector<std::string> specs = IncludeList.empty() ? std::vector<std::string>{"*.*"} : IncludeList;
            const std::string exclude = Lower(ExcludeText);
            for (const std::string& spec : specs) {
                Scan.FileSpecs = QString::fromStdString(spec);
                Scan.Execute();
                for (const QString& f : Scan.Files())
                    if (!Contains(exclude, LowerExtension(f.toStdString())))
                        ZipLibrary1.FilesToProcess.push_back(f.toStdString());
                Scan.Clear();
            }
            // The queued names are the files the scan already found, including subfolders when
            // Recurse asked for them, so the library's own recursion is switched off.
            ZipLibrary1.Recurse = false;
            return;
        }
        // Otherwise the root itself is queued, then its direct entries sorted by name: every
        // subfolder, plus each file whose lowered extension occurs in IncludeText. With "*.TXT",
        // "a.txt" is queued and "b.doc" is not. A listing error simply ends the listing.
        ZipLibrary1.FilesToProcess.push_back(path);
        std::vector<std::string> names;
        for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        std::sort(names.begin(), names.end());
        const std::string include = Lower(IncludeText);
        for (const std::string& name : names) {
            const std::string full = root + name;
            if (IsDirectory(full) || Contains(include, LowerExtension(name)))
                ZipLibrary1.FilesToProcess.push_back(full);
        }
        return;
    }
    if (BhJob) {
        // A folder is only flagged here; its files are queued by the scan below. A single file
        // goes straight into FileSpec.
        if (IsDirectory(path))
            FolderAdded = true;
        else
            Bh.FileSpec.push_back(path);
        WaitCursor wait;
        // The scan is set up even for a single file, which returns right after without scanning.
        Scan.Directory = QString::fromStdString(path);
        Scan.IncSubDir = Recurse;
        Scan.FileAge = -1;
        if (DateFilterActive()) {
            Scan.FileAge = static_cast<int>(StrToDate(ModifiedSince)->daysTo(QDate::currentDate()));
            Scan.FileAgeComp = platform::TFileScan::AgeComp::LessOrEqual;
        }
        if (!IsDirectory(path))
            return;
        // IncludeList and ExcludeText must already be set when AddPath runs, because these scans
        // read them. Each spec is scanned and cleared in turn.
        const std::vector<std::string> specs = IncludeList.empty() ? std::vector<std::string>{"*.*"} : IncludeList;
        const std::string exclude = Lower(ExcludeText);
        for (const std::string& spec : specs) {
            Scan.FileSpecs = QString::fromStdString(spec);
            Scan.Execute();
            for (const QString& f : Scan.Files())
                if (!Contains(exclude, LowerExtension(f.toStdString())))
                    Bh.FileSpec.push_back(f.toStdString());
            Scan.Clear();
        }
        return;
    }
    // LHA queues every file under a folder unfiltered. The include, exclude and date filters act
    // later in LHACheckFile, one file at a time.
    if (LhaJob) {
        if (!IsDirectory(path)) {
            LHA.FilesToProcess.push_back(path);
            return;
        }
        WaitCursor wait;
        Scan.Directory = QString::fromStdString(path);
        Scan.FileSpecs = "*.*";
        Scan.IncSubDir = Recurse;
        Scan.FileAge = -1;
        Scan.Execute();
        for (const QString& f : Scan.Files())
            LHA.FilesToProcess.push_back(f.toStdString());
        Scan.Clear();
    }
}

namespace {
// The words of a text as the job parser splits them, a first "*.*" dropped.
std::vector<std::string> WordsOf(TFParse& parser, const std::string& text)
{
    std::vector<std::string> words;
    parser.SetText(text);
    bool first = true;
    // The parser answers an empty word at the end of the text. Only a leading "*.*" is dropped:
    // "*.* *.txt" gives {"*.txt"}, while "*.txt *.*" keeps both words.
    for (std::string w = parser.GetNextWord(); !w.empty(); w = parser.GetNextWord()) {
        if (!(first && w == "*.*"))
            words.push_back(w);
        first = false;
    }
    return words;
}
}  // namespace

void TZipper::SetInclude(const std::string& text)
{
    IncludeList.clear();
    IncludeText = text;
    IncludeFilterOn = false;
    const std::vector<std::string> words = WordsOf(FParse1, text);
    // Zip gets each word with a ">" prefix, appended to the same FilesToProcess list as the paths.
    if (ZipJob) {
        for (const std::string& w : words)
            ZipLibrary1.FilesToProcess.push_back(">" + w);
    } else if ((LhaJob || BhJob) && text != "*.*") {
        for (const std::string& w : words)
            IncludeList.push_back(Upper(w));
        IncludeFilterOn = true;
    }
}

void TZipper::SetExclude(const std::string& text)
{
    // Only LHA's list is emptied first. For Zip, each call appends further "<" words to the files
    // to process.
    if (LhaJob)
        ExcludeList.clear();
    ExcludeText = text;
    const std::vector<std::string> words = WordsOf(FParse1, text);
    if (ZipJob) {
        for (const std::string& w : words)
            ZipLibrary1.FilesToProcess.push_back("<" + w);
    } else if (LhaJob && !text.empty()) {
        ExcludeFilterOn = true;
        for (const std::string& w : words)
            ExcludeList.push_back(Upper(w));
    }
}

std::string TZipper::GetDefaultExclude() const
{
    TRegistry reg(platform::HKEY_USERS);
    try {
        // An empty answer covers a missing key, a missing value and a registry error alike.
        if (reg.OpenKey(SettingsSubkey("Standard"), true) && reg.ValueExists("Exclude"))
            return reg.ReadString("Exclude").toStdString();
    } catch (const platform::ERegistryException&) {
    }
    return {};
}

void TZipper::LoadDefaultExclude()
{
    const std::string text = GetDefaultExclude();
    // An empty default leaves every exclude setting untouched, so SetExclude never runs.
    if (!text.empty())
        SetExclude(text);
}

std::vector<std::string>& TZipper::EngineNames()
{
    // With no format set this returns Zip's list. Both callers return early in that case.
    if (LhaJob)
        return LHA.FilesToProcess;
    if (BhJob)
        return Bh.FileSpec;
    return ZipLibrary1.FilesToProcess;
}

void TZipper::AddDeleteSpecs(const std::string& specs)
{
    if (!ZipJob && !LhaJob && !BhJob)
        return;
    // WordsOf drops a leading "*.*" here too, so "*.*" alone queues nothing to delete.
    for (const std::string& w : WordsOf(FParse1, specs))
        EngineNames().push_back(w);
}

void TZipper::AddDeleteNames(const std::vector<std::string>& storedNames)
{
    if (!ZipJob && !LhaJob && !BhJob)
        return;
    // Exact mode is set even if every name is empty. Empty names are skipped, so they never reach
    // an engine.
    exactDelete_ = true;
    for (const std::string& name : storedNames) {
        if (name.empty())
            continue;
        // Kept for LHACheckFile: LHA has no exact-name switch, so its delete filter compares
        // against this list.
        exactNames_.push_back(name);
        EngineNames().push_back(name);
    }
    if (ZipJob)
        ZipLibrary1.ExactNames = true;
    if (BhJob)
        Bh.ExactNames = true;
}

void TZipper::ClearZipFileList()
{
    if (ZipJob)
        ZipLibrary1.FilesToProcess.clear();
}

// ---- the archive ----

void TZipper::SetArchive(const std::string& name)
{
    std::string archive = name;
    if (LhaJob || BhJob) {
        const std::string ext = LhaJob ? "LZH" : "BH";
        const std::string file = engine::ExtractFileName(archive);
        // A name without any dot is left as it is: a BH job's "backup" stays "backup".
        const auto dot = file.rfind('.');
        // "backup.lzh" stays "backup.lzh", and so does an archive of the job's kind under any
        // other name ("docs.lha"): only another name takes the format's extension.
        if (dot != std::string::npos && Upper(file.substr(dot + 1)) != ext && !IsArchiveOfFormat(archive, FormatName()))
            archive = BaseNameWithDot(archive) + ext;
    }
    // ArchiveName and every engine receive the name with backslash separators.
    archive = SlashesToBackslashes(archive);
    ArchiveName = archive;
    archiveRefused_ = false;
    if (ZipJob) {
        ZipLibrary1.ZipFileName = archive;
    } else if (LhaJob) {
        LHA.ArchiveName = archive;
    } else if (BhJob) {
        try {
            Bh.SetArchiveFile(archive);
        } catch (const engine::E_RAISE&) {
            // "Invalid directory" has been shown through BhError.
        }
        // BH counts as refused when the engine holds no archive afterwards, whether SetArchiveFile
        // threw or rejected the name.
        archiveRefused_ = Bh.GetArchiveFile().empty();
    } else {
        archiveRefused_ = true;
    }
    // DetectDefinition runs after ArchiveName has been updated, on every call, including refused
    // names.
    DetectDefinition();
}

// ---- cancel and comments ----

void TZipper::CancelJob()
{
    // The flag is set for any format, but only the current format's engine is told to stop.
    cancelled_ = true;
    if (ZipJob)
        ZipLibrary1.AbortRequested = true;
    else if (LhaJob)
        LHA.Cancel = true;
    else if (BhJob)
        Bh.Cancel = true;
}

int TZipper::GetComment(std::string& text)
{
    text.clear();
    // A read that failed leaves no text: its "Error #n" is no comment to show or write back.
    JobResult = ZipJob ? ZipLibrary1.GetZipComment(text) : -1;
    if (JobResult != 0)
        text.clear();
    return JobResult;
}

void TZipper::SetComment(const std::string& text)
{
    if (!ZipJob)
        return;
    if (RefuseNested())
        return;
    // busy_ spans the library call, so RefuseNested turns away a comment write or another job that
    // starts while it runs.
    busy_ = true;
    JobResult = ZipLibrary1.SetZipComment(text);
    busy_ = false;
    if (JobResult != 0)
        ShowZipResult(JobResult, ZipLibrary1.ZipFileName);
}

bool TZipper::RefuseNested()
{
    if (!busy_)
        return false;
    platform::Ui().MessageBox(nullptr, "Parcelon", "Please wait: another archive job is running.",
                              platform::MsgIcon::Information, platform::mbOK);
    return true;
}

// ---- handlers ----

void TZipper::ZipLibrary1Adding(const ziplib::TZipLibFileStats& record)
{
    // When files are moved, each file the library takes is recorded with device, inode, size and
    // modification time in nanoseconds (10 s and 5 ns give 10000000005). Folders, and files stat
    // cannot read, are not recorded.
    if (moveFiles_ && !record.IsFolder) {
        struct stat st;
        if (::stat(record.FileName.c_str(), &st) == 0)
            taken_.push_back({record.FileName, st.st_dev, st.st_ino, st.st_size,
                              static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec});
    }
    pace_.Entry(record.FileName);
    pace_.Tick();
}

void TZipper::ZipLibrary1Status(const ziplib::TZipLibFileStats& record)
{
    pace_.Percent(record.PercentDone);
    pace_.Tick();
}

void TZipper::ZipLibrary1FileComment(ziplib::TZipLibFileComment& record)
{
    const std::string file = Upper(record.FileName);
    // Names are compared upper-cased and paired by index, up to the shorter of the two lists. The
    // last match wins, its comment is cut to 255 characters, and with no match the record's
    // comment stays as it was.
    for (size_t i = 0; i < FileComments.size() && i < AddedPaths.size(); ++i)
        if (Upper(AddedPaths[i]) == file)
            record.Comment = FileComments[i].substr(0, 255);
}

void TZipper::ZipLibrary1PwdQuery(ziplib::TZipLibPwdQuery& record)
{
    // The text typed last time is offered again; the progress window stays.
    if (const auto typed = AskRunPassword(false)) {
        // Reply 2 hands the library the typed text, cut to kPasswordLength characters. Reply 1
        // answers when no text was given.
        record.Password = typed->left(kPasswordLength).toStdString();
        record.Reply = 2;
    } else {
        record.Reply = 1;
    }
}

void TZipper::ZipLibrary1Newdisk(int disk)
{
    HideStatusform();
    // Any answer other than OK cancels the whole job. The progress window is hidden only while the
    // box is shown.
    if (platform::Ui().MessageBox(nullptr, "Parcelon", "Please insert disk # " + QString::number(disk),
                                  platform::MsgIcon::Information, platform::mbOKCancel) != platform::mrOk)
        CancelJob();
    ShowStatusform();
}

void TZipper::LHAShowProgress(int32_t& percentageDone)
{
    pace_.Percent(percentageDone);
    pace_.Tick();
}

void TZipper::LHACheckFile(const std::string& path, std::string& newFilePath, int32_t dateTime,
                           engine::TCompLHAProcessMode mode)
{
    // An emptied newFilePath is how an entry is skipped. In a delete, only the exact-name list
    // applies, compared after ConvertSlashes; without exact mode, every entry the masks matched is
    // deleted.
    if (mode == engine::TCompLHAProcessMode::pmDelete) {
        // A delete of stored names takes exactly those names, never others a mask also matches.
        if (exactDelete_) {
            const std::string name = engine::ConvertSlashes(path);
            bool listed = false;
            for (const std::string& n : exactNames_)
                listed = listed || engine::ConvertSlashes(n) == name;
            if (!listed)
                newFilePath.clear();
        }
        return;
    }
    if (mode == engine::TCompLHAProcessMode::pmCompress && DateFilterActive()) {
        const QDate since = *StrToDate(ModifiedSince);
        // The DOS date-time goes through Unix seconds to a QDate. A file dated before the filter
        // day is skipped, and a file on that day is kept.
        const QDate date = QDateTime::fromSecsSinceEpoch(engine::DosDateTimeToUnix(static_cast<uint32_t>(dateTime))).date();
        if (date < since)
            newFilePath.clear();
    }
    const std::string upper = Upper(path);
    auto matches = [&](const std::string& spec) {
        Match1.SetSource(upper);
        Match1.SetPattern(spec);
        return Match1.IsMatch();
    };
    // Include skips the file when no pattern matches, and exclude skips it when any pattern
    // matches. Each test is passed over once an earlier one has emptied the path.
    if (!newFilePath.empty() && IncludeFilterOn && !IncludeList.empty() &&
        std::none_of(IncludeList.begin(), IncludeList.end(), matches))
        newFilePath.clear();
    if (!newFilePath.empty() && ExcludeFilterOn && std::any_of(ExcludeList.begin(), ExcludeList.end(), matches))
        newFilePath.clear();
    if (!newFilePath.empty() && (JobKind == 1 || JobKind == 2)) {
        // The entry of the same stored name in the archive the run started from.
        // The same spelling first: "Notes.txt" and "notes.txt" are two entries. Archives whose
        // names were upper-cased are matched without regard to case.
        const std::string exact = engine::ConvertSlashes(newFilePath);
        const std::string stored = Upper(exact);
        int found = -1;
        // In the first pass, the last entry with the exact spelling wins. The upper-cased pass
        // runs only if none was found, and stops at its first match.
        for (size_t i = 0; i < LHA.EntryNames.size() && i < lhaArchiveNames_.size(); ++i)
            if (engine::ConvertSlashes(LHA.EntryNames[i]) == exact)
                found = static_cast<int>(i);
        for (size_t i = 0; found < 0 && i < lhaArchiveNames_.size(); ++i)
            if (lhaArchiveNames_[i] == stored)
                found = static_cast<int>(i);
        // DOS date-times pack the date above the time, so comparing the raw numbers orders them in
        // time. Equal stamps count as not older.
        const bool notOlder =
            found >= 0 && LHA.EntryInfos[static_cast<size_t>(found)].DateTime >= static_cast<uint32_t>(dateTime);
        // Kind 1 keeps only files that already have an entry and are newer than it. Kind 2 keeps
        // new files and files newer than their entry.
        if ((JobKind == 1 && (found < 0 || notOlder)) || (JobKind == 2 && notOlder))
            newFilePath.clear();
    }
    // A skipped file reaches pace_ with an empty name.
    pace_.Entry(newFilePath);
    pace_.Tick();
}

void TZipper::BhBegin(const std::string& FN, bool& Extract)
{
    (void)Extract;
    pace_.Entry(FN);
    pace_.Tick();
}

void TZipper::BhProgress(const std::string& FN, int Progress)
{
    (void)FN;
    pace_.Percent(Progress);
    pace_.Tick();
}

void TZipper::BhError(const std::string& FN, const std::string& VolumeID, int ECode)
{
    (void)VolumeID;
    // Nothing to do, a skipped file and an unknown file type are no failures of the run; a moved
    // file left behind is reported after the archive is in place.
    if (ECode != engine::msg::NothingToDo && ECode != engine::msg::SkippedFile &&
        ECode != engine::msg::UnknownFileType && ECode != engine::msg::DeleteError)
        ++bhFailures_;
    // Parcelon's job says itself, under the archive's own name, when it took nothing.
    if (ECode == engine::msg::NothingToDo) {
        bhNothing_ = true;
        // When Viewer() is false, "nothing to do" is only noted, with no message box.
        if (!Viewer())
            return;
    }
    // These two codes end here without a message box, after the count above.
    if (ECode == 25202 || ECode == 26900)
        return;
    HideStatusform();
    // The file name and the message text are joined by a carriage return, with the progress window
    // hidden while the box is up.
    platform::Ui().MessageBox(nullptr, "Parcelon",
                              QString::fromStdString(FN) + "\r" + QString::fromStdString(engine::MessageText(ECode)),
                              platform::MsgIcon::Error, platform::mbOK);
    ShowStatusform();
}

void TZipper::BhRead() { Bh.FileSpec.push_back(Bh.FileName); }
