#pragma once
// TZipper: the one controller through which both programs write archives. A job adds files to
// an archive (a new archive replaces the old one), refreshes the entries it holds, updates it
// with newer and new files, or deletes entries, as a Zip job (through the zip library), a Lha
// job (the LHA writer) or a Bh job (the BH writer); it also reads and writes ZIP comments and
// keeps the archive's definition file and favourite in step.
//
// The setters record the job into a job description (job_description.h) and may come in any
// order after the format is chosen (LoadDefaultFormat or SetFormat, then ResetJob); SetArchive
// comes last, since the archive's name follows the format. Execute hands the description to the
// format's writer (job_writer.h), which scans the folders and applies the filters as the job
// runs. SetUpJob takes a whole description at once; every rebuild of a definition file goes
// through it.
#include "operations/core/activity_gate.h"
#include <QObject>

#include <sys/types.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/file_stamp.h"
#include "engine/formats/bh/blak_hole.h"
#include "engine/formats/lha/comp_lha.h"
#include "engine/match/match.h"
#include "operations/core/archive_lock.h"
#include "operations/core/file_operator.h"
#include "operations/core/job_description.h"
#include "operations/core/entry_name_index.h"
#include "operations/core/status_pace.h"
#include "operations/core/word_parser.h"
#include "operations/core/zipper_host.h"
#include "platform/core/file_scan.h"
#include "platform/core/shell_link.h"
#include "platform/ziplib/zip_library.h"

class ArchiveJob;
class TJobWriter;
struct TJobRun;

class TZipper : public QObject {
    Q_OBJECT
public:
    explicit TZipper(IZipperHost* host = nullptr, QObject* parent = nullptr);
    ~TZipper() override;

    // Components.
    ziplib::TZipLibrary ZipLibrary1;
    TFParse FParse1;
    platform::TPBShellLink PBShellLink1;
    engine::TCompLHA LHA;
    platform::TFileScan Scan;
    engine::TMatch Match1;
    engine::TBlakHole Bh;
    TFileOperator FileOperator1;

private:
    TJobDescription job_;  // the job as the setters recorded it; the mirrors below read it

public:
    // State of a job (ResetJob's values in brackets). The recorded job, read only:
    const std::vector<std::string>& AddedPaths = job_.Paths;      // [empty] every path given to AddPath, as given
    const std::vector<std::string>& FileComments = job_.Comments;  // [empty] paired with AddedPaths by position
    const std::string& IncludeText = job_.IncludeText;            // [empty] as the caller passed it
    const std::string& ExcludeText = job_.ExcludeText;            // [empty]
    const std::string& ModifiedSince = job_.ModifiedSince;        // ["01/01/80"] "mm/dd/yy"
    const std::string& Password = job_.Password;                  // kept by ResetJob
    const int& UpdateMode = job_.UpdateMode;                      // kept by ResetJob
    const int& UpdateFrequency = job_.UpdateFrequency;            // kept by ResetJob
    const bool& Recurse = job_.Recurse;                           // [the "Recurse" setting]
    const bool& DateFilterOn = job_.DateFilterOn;
    const std::string& ArchiveName = job_.Archive;                // set by SetArchive, kept by ResetJob
    // What the run derives from it and how it went:
    int JobResult = 0;                        // 0 success; a zip result code; -1 a failed or refused run
    std::vector<std::string> ExcludeList;     // upper-cased, Lha file check (filled by the run)
    std::vector<std::string> IncludeList;     // upper-cased, Lha file check and Bh scans (filled by the run)
    bool IncludeFilterOn = false;
    bool ExcludeFilterOn = false;
    bool FolderAdded = false;                 // a Bh run was given a folder
    std::string DefinitionPath;               // [empty] set by SetArchive
    bool DefinitionBeside = false;
    bool FavoriteJob = false;
    int JobKind = 0;                          // 0 add, 1 refresh, 2 update; set by Execute
    bool SkipRecycleCopies = false;           // set by the explorer around a cut
    bool Quiet = false;                       // no progress window, no closing message, no definition update

    // The job as recorded so far.
    const TJobDescription& Job() const { return job_; }
    JobFormat Format() const { return job_.Format; }
    // A new job of `format` with the options the settings give a reset job.
    static TJobDescription JobDefaults(JobFormat format);
    // A new job of `format` as the explorer's own packs start it: JobDefaults with the settings'
    // default exclude text.
    TJobDescription NewJob(JobFormat format) const;
    // The format the settings name ("Format"\"Default"); None for any other value.
    static JobFormat DefaultFormat();
    // Sets up a whole job at once: the format, a reset, everything the description records, and
    // its archive (when it names one). The one set-up routine of every caller that builds a job.
    void SetUpJob(const TJobDescription& job);
    // The writer of a format (tests give a controller a writer of their own).
    void ReplaceWriter(JobFormat format, std::unique_ptr<TJobWriter> writer);

    // Format and reset.
    void LoadDefaultFormat();
    void SetFormat(const std::string& name);
    std::string FormatName() const;  // "Zip", "Lha", "Bh" or "" when none is chosen
    void ResetJob();

    // Options (each acts on the engine of the current format only).
    void SetUsePaths(bool on);
    void SetRecurse(bool on);
    void SetCompression(int level);
    void SetMoveFiles(bool on);
    void SetIncludeHidden(bool on);
    void SetIncludeFolders(bool on);
    void SetMultidisk(bool on);
    void SetEraseDisk(bool on);
    void SetModifiedSince(const std::string& date);
    void SetPassword(const std::string& password);
    void SetUpdateMode(int mode) { job_.UpdateMode = mode; }
    void SetUpdateFrequency(int frequency) { job_.UpdateFrequency = frequency; }
    void SetQuiet(bool on) { Quiet = on; }

    // Paths and filters.
    void AddPath(const std::string& path);
    void AddFileComment(const std::string& comment) { job_.Comments.push_back(comment); }
    void SetInclude(const std::string& text);
    void SetExclude(const std::string& text);
    void LoadDefaultExclude();
    std::string GetDefaultExclude() const;
    // Masks of entries to delete (blank-separated words, a first "*.*" dropped).
    void AddDeleteSpecs(const std::string& specs);
    // Stored names to delete exactly as they are stored: no wildcards, no other folder.
    void AddDeleteNames(const std::vector<std::string>& storedNames);
    void ClearZipFileList();
    // The job's archive; the definition file and favourite are looked up here. A name the
    // format's writer refuses (another kind of archive, a folder that does not exist) leaves the
    // job without an archive: Execute and DeleteEntries then do nothing and give -1.
    void SetArchive(const std::string& name);

    // Running.
    void Execute(int kind);
    void DeleteEntries();
    void CancelJob();
    // True while a job runs: a second Execute, DeleteEntries or Rebuild is refused.
    bool Busy() const { return operations::ActivityGate::Busy(); }
    // Zip only.
    // The comment, and the zip result of reading it (0: read; text is then the comment).
    int GetComment(std::string& text);
    // A comment longer than a ZIP archive holds (65,535 bytes) is refused and the archive left alone.
    void SetComment(const std::string& text);

    // Definition files and favourites.
    void WriteDefinition(bool favourite);
    void AddToFavorites();
    // Builds an archive again from its definition (name: the archive or the definition file);
    // 102 when the definition is missing, -1 when it is refused, else JobResult.
    int Rebuild(const std::string& name, int kind);
    // The definition file a favourite of `archive` uses: named after the shortcut that points to
    // the archive ("Docs(2).LNK" gives "Docs(2).Pnq"); empty when the archive is no favourite.
    std::string FavoriteDefinitionOf(const std::string& archive) const;
    // The favourites shortcut of an archive (the plain name, "Docs.LNK"), before numbering.
    std::string ShortcutNameOf(const std::string& archive) const;

    // The folders the job uses.
    std::string TempFolder() const;
    std::string FavoritesFolder() const;

    // Handlers bound to the components.
    void ZipLibrary1Adding(const ziplib::TZipLibFileStats& record);
    void ZipLibrary1Status(const ziplib::TZipLibFileStats& record);
    void ZipLibrary1FileComment(ziplib::TZipLibFileComment& record);
    void ZipLibrary1PwdQuery(ziplib::TZipLibPwdQuery& record);
    void ZipLibrary1Newdisk(int disk);
    void LHAShowProgress(int32_t& percentageDone);
    void LHACheckFile(const std::string& path, std::string& newFilePath, int32_t dateTime,
                      engine::TCompLHAProcessMode mode);
    void BhBegin(const std::string& FN, bool& Extract);
    void BhProgress(const std::string& FN, int Progress);
    void BhError(const std::string& FN, const std::string& VolumeID, int ECode);
    void BhRead();

private:
    friend class TZipWriter;
    friend class TLhaWriter;
    friend class TBhWriter;
    TJobWriter* Writer() const;
    void BindComponents();
    bool RefuseNested();
    bool Viewer() const { return host_ && host_->IsViewer(); }
    void FinishAdd(TJobRun& run);
    // "The archive was changed by another program while the job ran", under the archive's name;
    // while that is so a writer's failure says nothing of its own.
    void SayArchiveChanged() const;
    bool ArchiveChanged() const;
    // The lock's wait: the host's events go on, Esc gives up.
    ArchiveLock::KeepWaiting KeepWaiting();
    void EndWait();  // closes the progress window the wait opened
    void UpdateDefinitionAfterJob();
    void UpdateDefinitionAfterDelete(const std::vector<std::string>& deleted);
    void DetectDefinition();
    TUnzipper* ListingOfArchive() const;
    std::vector<std::string> DeleteCopies(const std::vector<std::string>& names);

    std::array<std::unique_ptr<TJobWriter>, 3> writers_;  // Zip, Lha, Bh
    IZipperHost* host_;
    bool cancelled_ = false;
    TStatusPace pace_;                 // the progress window's updates during a run
    bool archiveRefused_ = false;      // SetArchive's name was refused by the writer
    bool exactDelete_ = false;         // the delete list holds stored names, not masks
    std::vector<std::string> exactNames_;
    int bhFailures_ = 0;               // errors the BH writer reported during the run
    bool bhNothing_ = false;           // the BH writer found nothing to do
    EntryNameIndex lhaEntries_;        // the entries of the last ScanArchive, by stored name
    // Files a moving Zip job took, removed once the archive holding them is in place.
    struct Taken {
        std::string path;
        engine::FileStamp stamp;
    };
    ArchiveJob* archiveJob_ = nullptr;  // the owner of the running job's archive write
    int waits_ = 0;                     // the lock's waits so far
    bool waitWindow_ = false;           // the wait opened the progress window
    std::vector<Taken> taken_;
    bool moveFiles_ = false;
};

// The program's single job controller.
extern TZipper* Zipper;
