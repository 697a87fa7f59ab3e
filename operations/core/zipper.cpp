// TZipper: components, format and reset, the setters that record the job, the archive name,
// comments and the components' handlers. The runs are in zipper_execute.cpp and
// zipper_delete.cpp (the formats' writers in *_job_writer.cpp), definition files and favourites
// in zipper_definition.cpp.
#include "operations/core/zipper.h"
#include "platform/core/raw_path.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <filesystem>

#include "engine/core/components.h"
#include "engine/core/dos_time.h"
#include "engine/core/shared_routines.h"
#include "engine/messages.h"
#include "operations/core/archive_job.h"
#include "operations/core/archive_lock.h"
#include "operations/core/archive_names.h"
#include "operations/core/job_archive.h"
#include "operations/core/job_writer.h"
#include "operations/core/run_windows.h"
#include "operations/core/wait_cursor.h"
#include "operations/core/word_parser_configs.h"
#include "operations/core/xb_compat.h"
#include "operations/core/xb_string.h"
#include "operations/core/zip_result.h"
#include "platform/core/settings_key.h"
#include "platform/core/settings_store.h"
#include "platform/core/ui_service.h"
#include "platform/core/work_folders.h"

TZipper* Zipper = nullptr;

namespace {

using platform::TRegistry;

const char* const kCommentTooLong = "The comment is too long: a ZIP archive comment holds at most 65,535 bytes.";

// The first-run default of a settings value: what a missing value stands for.
QVariant FirstRunDefault(const char* subkey, const char* name)
{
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
        if (reg.OpenKey(SettingsSubkey("Standard"), true) && reg.ValueExists(name))
            return reg.ReadInteger(name);
    } catch (const platform::ERegistryException&) {
    }
    return FirstRunDefault("Standard", name).toInt();
}

}  // namespace

TZipper::TZipper(IZipperHost* host, QObject* parent) : QObject(parent), host_(host)
{
    setObjectName("Zipper");
    if (!Zipper)
        Zipper = this;
    ConfigureForJobs(FParse1);
    FParse1.MAX_WORD_LENGTH = 255;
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
    BindComponents();
    writers_[0] = MakeZipWriter(*this);
    writers_[1] = MakeLhaWriter(*this);
    writers_[2] = MakeBhWriter(*this);
}

TZipper::~TZipper()
{
    if (Zipper == this)
        Zipper = nullptr;
}

void TZipper::BindComponents()
{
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
    const std::string own = host_ ? host_->TempFolder() : std::string();
    return own.empty() ? platform::PathStdString(platform::WorkFolderPaths().temp) : own;
}

std::string TZipper::FavoritesFolder() const
{
    const std::string own = host_ ? host_->FavoritesFolder() : std::string();
    return own.empty() ? platform::PathStdString(platform::WorkFolderPaths().favorites) : own;
}

// ---- format and reset ----

TJobWriter* TZipper::Writer() const
{
    switch (job_.Format) {
    case JobFormat::Zip:
        return writers_[0].get();
    case JobFormat::Lha:
        return writers_[1].get();
    case JobFormat::Bh:
        return writers_[2].get();
    default:
        return nullptr;
    }
}

void TZipper::ReplaceWriter(JobFormat format, std::unique_ptr<TJobWriter> writer)
{
    if (format != JobFormat::None)
        writers_[static_cast<size_t>(format) - 1] = std::move(writer);
}

void TZipper::SetFormat(const std::string& name) { job_.Format = JobFormatNamed(name); }

JobFormat TZipper::DefaultFormat()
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
    return JobFormatNamed(name.toStdString());  // not a path
}

void TZipper::LoadDefaultFormat() { job_.Format = DefaultFormat(); }

std::string TZipper::FormatName() const { return JobFormatName(job_.Format); }

TJobDescription TZipper::JobDefaults(JobFormat format)
{
    TJobDescription job;
    job.Format = format;
    job.Compression = std::clamp(StandardInteger("Compression"), 0, 9);
    job.UsePaths = StandardInteger("UsePaths") != 0;
    job.IncludeFolders = StandardInteger("IncludeDirectoryEntries") != 0;
    job.Recurse = StandardInteger("Recurse") != 0;
    job.IncludeHidden = StandardInteger("IncludeHiddenFiles") != 0;
    return job;
}

TJobDescription TZipper::NewJob(JobFormat format) const
{
    TJobDescription job = JobDefaults(format);
    job.ExcludeText = GetDefaultExclude();
    return job;
}

void TZipper::ResetJob()
{
    // The format, the password, the update mode and frequency and the archive survive a reset.
    TJobDescription job = JobDefaults(job_.Format);
    job.Password = job_.Password;
    job.UpdateMode = job_.UpdateMode;
    job.UpdateFrequency = job_.UpdateFrequency;
    job.Archive = job_.Archive;
    job_ = std::move(job);
    ExcludeList.clear();
    IncludeList.clear();
    DefinitionPath.clear();
    DefinitionBeside = false;
    FavoriteJob = false;
    IncludeFilterOn = false;
    ExcludeFilterOn = false;
    FolderAdded = false;
    archiveRefused_ = true;  // until SetArchive names the archive for the writer again
    exactDelete_ = false;
    exactNames_.clear();
    for (const auto& writer : writers_)
        if (writer)
            writer->Reset();
}

void TZipper::SetUpJob(const TJobDescription& job)
{
    job_.Format = job.Format;
    ResetJob();
    const std::string archive = job.Archive;
    job_ = job;
    job_.Compression = std::clamp(job.Compression, 0, 9);
    job_.Password = AllTrim(job.Password);
    job_.Archive.clear();
    if (!archive.empty())
        SetArchive(archive);
}

// ---- options: recorded, the writer reads them when the job runs ----

void TZipper::SetUsePaths(bool on) { job_.UsePaths = on; }
void TZipper::SetRecurse(bool on) { job_.Recurse = on; }
void TZipper::SetCompression(int level) { job_.Compression = std::clamp(level, 0, 9); }
void TZipper::SetMoveFiles(bool on) { job_.MoveFiles = on; }
void TZipper::SetIncludeHidden(bool on) { job_.IncludeHidden = on; }
void TZipper::SetIncludeFolders(bool on) { job_.IncludeFolders = on; }
void TZipper::SetMultidisk(bool on) { job_.Multidisk = on; }
void TZipper::SetEraseDisk(bool on) { job_.EraseDisk = on; }

void TZipper::SetModifiedSince(const std::string& date)
{
    job_.DateFilterOn = true;
    job_.ModifiedSince = date;
}

void TZipper::SetPassword(const std::string& password) { job_.Password = AllTrim(password); }

// ---- paths and filters ----

void TZipper::AddPath(const std::string& path) { job_.Paths.push_back(path); }
void TZipper::SetInclude(const std::string& text) { job_.IncludeText = text; }
void TZipper::SetExclude(const std::string& text) { job_.ExcludeText = text; }

std::string TZipper::GetDefaultExclude() const
{
    TRegistry reg(platform::HKEY_USERS);
    try {
        if (reg.OpenKey(SettingsSubkey("Standard"), true) && reg.ValueExists("Exclude"))
            return reg.ReadString("Exclude").toStdString();  // not a path
    } catch (const platform::ERegistryException&) {
    }
    return {};
}

void TZipper::LoadDefaultExclude()
{
    const std::string text = GetDefaultExclude();
    if (!text.empty())
        SetExclude(text);
}

void TZipper::AddDeleteSpecs(const std::string& specs)
{
    if (!Writer())
        return;
    for (const std::string& w : JobWords(FParse1, specs))
        job_.DeleteNames.push_back(w);
}

void TZipper::AddDeleteNames(const std::vector<std::string>& storedNames)
{
    if (!Writer())
        return;
    job_.ExactDelete = true;
    for (const std::string& name : storedNames)
        if (!name.empty())
            job_.DeleteNames.push_back(name);
}

void TZipper::ClearZipFileList()
{
    job_.DeleteNames.clear();
    job_.ExactDelete = false;
}

// ---- the archive ----

void TZipper::SetArchive(const std::string& name)
{
    std::string archive = name;
    const std::string ext = ForcedExtension(job_.Format);
    if (!ext.empty()) {
        const std::string file = engine::ExtractFileName(archive);
        const auto dot = file.rfind('.');
        // "backup.lzh" stays "backup.lzh", and so does an archive of the job's kind under any
        // other name ("docs.lha"): only another name takes the format's extension.
        if (dot != std::string::npos && Upper(file.substr(dot + 1)) != ext && !IsArchiveOfFormat(archive, FormatName()))
            archive = BaseNameWithDot(archive) + ext;
    }
    archive = SlashesToBackslashes(archive);
    job_.Archive = archive;
    TJobWriter* writer = Writer();
    archiveRefused_ = !writer || !writer->TakeArchive(archive);
    DetectDefinition();
}

// ---- cancel and comments ----

void TZipper::CancelJob()
{
    cancelled_ = true;
    if (TJobWriter* writer = Writer())
        writer->Cancel();
}

int TZipper::GetComment(std::string& text)
{
    text.clear();
    TJobWriter* writer = Writer();
    // A read that failed leaves no text: its "Error #n" is no comment to show or write back.
    JobResult = writer && writer->HasComments() ? writer->ReadComment(text) : -1;
    if (JobResult != 0)
        text.clear();
    return JobResult;
}

void TZipper::SetComment(const std::string& text)
{
    TJobWriter* writer = Writer();
    if (!writer || !writer->HasComments())
        return;
    // The end record's length field holds no more: a longer comment is refused, never stored cut.
    if (text.size() > ziplib::TZipLibrary::kMaxArchiveComment) {
        JobResult = -1;
        platform::Ui().MessageBox(nullptr, "Parcelon", kCommentTooLong, platform::MsgIcon::Error, platform::mbOK);
        return;
    }
    operations::ActivityGate::Token gate(operations::TActivity::Job);
    if (!gate.Entered()) {
        operations::ActivityGate::SayRefused(operations::TActivity::Job);
        return;
    }
    // One owner of the archive's write (see archive_job.h): the comment is written into a new
    // archive that takes the name only while it shows the archive that was read.
    ArchiveJob owner(ArchiveName, KeepWaiting());
    EndWait();
    if (!owner.Held()) {
        owner.SayRefused();
        JobResult = -1;
        return;
    }
    engine::FileStamp stamp = owner.Stamp();
    JobResult = writer->WriteComment(text, stamp);
    if (JobResult != 0 && owner.Changed())
        SayArchiveChanged();
    else if (JobResult != 0)
        ShowZipResult(JobResult, ArchiveName);
}

bool TZipper::RefuseNested()
{
    // A rebuild runs jobs of its own: it is refused when they would be.
    if (operations::ActivityGate::Token probe(operations::TActivity::Job); probe.Entered())
        return false;
    operations::ActivityGate::SayRefused(operations::TActivity::Job);
    return true;
}

// ---- handlers ----

void TZipper::ZipLibrary1Adding(const ziplib::TZipLibFileStats& record)
{
    if (moveFiles_ && !record.IsFolder) {
        if (const engine::FileStamp stamp = engine::StampOf(record.FileName); stamp.exists)
            taken_.push_back({record.FileName, stamp});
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
    for (size_t i = 0; i < FileComments.size() && i < AddedPaths.size(); ++i)
        if (Upper(AddedPaths[i]) == file)
            record.Comment = FileComments[i].substr(0, 255);
}

void TZipper::ZipLibrary1PwdQuery(ziplib::TZipLibPwdQuery& record)
{
    // The text typed last time is offered again; the progress window stays.
    if (const auto typed = AskRunPassword(false)) {
        record.Password = typed->left(kPasswordLength).toStdString();  // not a path
        record.Reply = 2;
    } else {
        record.Reply = 1;
    }
}

void TZipper::ZipLibrary1Newdisk(int disk)
{
    HideStatusform();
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
    if (mode == engine::TCompLHAProcessMode::pmCompress && job_.DateFilterActive()) {
        const QDate since = *StrToDate(ModifiedSince);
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
    if (!newFilePath.empty() && IncludeFilterOn && !IncludeList.empty() &&
        std::none_of(IncludeList.begin(), IncludeList.end(), matches))
        newFilePath.clear();
    if (!newFilePath.empty() && ExcludeFilterOn && std::any_of(ExcludeList.begin(), ExcludeList.end(), matches))
        newFilePath.clear();
    if (!newFilePath.empty() && (JobKind == 1 || JobKind == 2)) {
        // The entry of the same stored name in the archive the run started from.
        // The same spelling first: "Notes.txt" and "notes.txt" are two entries. Archives whose
        // names were upper-cased are matched without regard to case.
        const int found = lhaEntries_.Find(newFilePath);
        const bool notOlder =
            found >= 0 && LHA.EntryInfos[static_cast<size_t>(found)].DateTime >= static_cast<uint32_t>(dateTime);
        if ((JobKind == 1 && (found < 0 || notOlder)) || (JobKind == 2 && notOlder))
            newFilePath.clear();
    }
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
        if (!Viewer())
            return;
    }
    if (ECode == 25202 || ECode == 26900)
        return;
    // Someone else's file at the archive's name: the controller says so once the run ends.
    if (ArchiveChanged())
        return;
    // The run's own work file (a copy of the archive) is shown as the archive it stands for.
    const std::string& archiveWork = Bh.GetArchiveFile();
    const std::string shown = !archiveWork.empty() && FN == archiveWork ? ArchiveName : FN;
    HideStatusform();
    platform::Ui().MessageBox(nullptr, "Parcelon",
                              QString::fromStdString(shown) + "\r" + QString::fromStdString(engine::MessageText(ECode)),
                              platform::MsgIcon::Error, platform::mbOK);
    ShowStatusform();
}

void TZipper::BhRead() { Bh.FileSpec.push_back(Bh.FileName); }
