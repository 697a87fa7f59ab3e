#pragma once
// TZipper: the one controller through which both programs write archives. A job adds files to
// an archive (a new archive replaces the old one), refreshes the entries it holds, updates it
// with newer and new files, or deletes entries, as a Zip job (through the zip library), a Lha
// job (the LHA writer) or a Bh job (the BH writer); it also reads and writes ZIP comments and
// keeps the archive's definition file and favourite in step.
//
// A job is set up in this order: LoadDefaultFormat or SetFormat, ResetJob, the option setters,
// SetInclude and SetExclude, AddPath (with AddFileComment after a path that has a comment),
// SetPassword, SetArchive, then Execute (or DeleteEntries); afterwards WriteDefinition or
// AddToFavorites. The setters act on the engine of the format chosen at the time of the call.
#include <QObject>

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/formats/bh/blak_hole.h"
#include "engine/formats/lha/comp_lha.h"
#include "engine/match/match.h"
#include "operations/file_operator.h"
#include "operations/status_pace.h"
#include "operations/word_parser.h"
#include "operations/zipper_host.h"
#include "platform/file_scan.h"
#include "platform/shell_link.h"
#include "platform/ziplib/zip_library.h"

struct JobDefinition;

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

    // State of a job (ResetJob's values in brackets).
    int JobResult = 0;                        // 0 success; a zip result code; -1 a failed or refused run
    std::vector<std::string> AddedPaths;      // [empty] every path given to AddPath, as given
    std::vector<std::string> FileComments;    // [empty] paired with AddedPaths by position
    std::vector<std::string> ExcludeList;     // [empty] upper-cased, Lha file check
    std::vector<std::string> IncludeList;     // [empty] upper-cased, Lha file check and Bh scans
    std::string IncludeText;                  // [empty] as the caller passed it
    std::string ExcludeText;                  // [empty]
    std::string ModifiedSince = "01/01/80";   // ["01/01/80"] "mm/dd/yy"; "01/01/80" is no filter
    std::string Password;                     // kept by ResetJob
    std::string DefinitionPath;               // [empty] set by SetArchive
    bool DefinitionBeside = false;
    bool FavoriteJob = false;
    int UpdateMode = 0;                       // kept by ResetJob
    int UpdateFrequency = 0;                  // kept by ResetJob
    int JobKind = 0;                          // 0 add, 1 refresh, 2 update; set by Execute
    bool Recurse = false;                     // [the "Recurse" setting]
    bool DateFilterOn = false;
    bool IncludeFilterOn = false;
    bool ExcludeFilterOn = false;
    bool FolderAdded = false;
    std::string ArchiveName;                  // set by SetArchive, kept by ResetJob
    bool SkipRecycleCopies = false;           // set by the explorer around a cut
    bool ZipJob = false;                      // exactly one set after a format choice
    bool BhJob = false;
    bool LhaJob = false;
    bool Quiet = false;                       // no progress window, no closing message, no definition update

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
    void SetUpdateMode(int mode) { UpdateMode = mode; }
    void SetUpdateFrequency(int frequency) { UpdateFrequency = frequency; }
    void SetQuiet(bool on) { Quiet = on; }

    // Paths and filters.
    void AddPath(const std::string& path);
    void AddFileComment(const std::string& comment) { FileComments.push_back(comment); }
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
    bool Busy() const { return busy_; }
    // Zip only.
    // The comment, and the zip result of reading it (0: read; text is then the comment).
    int GetComment(std::string& text);
    void SetComment(const std::string& text);

    // Definition files and favourites.
    void WriteDefinition(bool favourite);
    void AddToFavorites();
    // Builds an archive again from its definition (name: the archive or the definition file);
    // 102 when the definition is missing, -1 when it is refused, else JobResult.
    int Rebuild(const std::string& name, int kind);
    // A rebuild's job set up from its definition, the setters in their order (format, reset,
    // options, filters, paths, password, archive).
    void SetUpFromDefinition(const JobDefinition& job);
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
    struct JobRun;
    void BindComponents();
    bool RefuseNested();
    bool Viewer() const { return host_ && host_->IsViewer(); }
    void RunZip(JobRun& run);
    void RunLha(JobRun& run);
    void RunBh(JobRun& run);
    void PrepareBhRefresh(bool refresh);
    void FinishAdd(JobRun& run);
    void UpdateDefinitionAfterJob();
    void UpdateDefinitionAfterDelete(const std::vector<std::string>& deleted);
    void DetectDefinition();
    bool DateFilterActive() const;
    void ExcludeOwnArchive();
    std::vector<std::string>& EngineNames();
    TUnzipper* ListingOfArchive() const;
    std::vector<std::string> DeleteCopies(const std::vector<std::string>& names);

    IZipperHost* host_;
    bool busy_ = false;
    bool cancelled_ = false;
    TStatusPace pace_;                 // the progress window's updates during a run
    bool archiveRefused_ = false;      // SetArchive's name was refused by the writer
    bool exactDelete_ = false;         // the delete list holds stored names, not masks
    std::vector<std::string> exactNames_;
    int bhFailures_ = 0;               // errors the BH writer reported during the run
    bool bhNothing_ = false;           // the BH writer found nothing to do
    std::vector<std::string> lhaArchiveNames_;   // upper-cased, of the last ScanArchive
    // Files a moving Zip job took, removed once the archive holding them is in place.
    struct Taken {
        std::string path;
        dev_t dev;
        ino_t ino;
        off_t size;
        long long mtimeNs;
    };
    std::vector<Taken> taken_;
    bool moveFiles_ = false;
};

// The program's single job controller.
extern TZipper* Zipper;
