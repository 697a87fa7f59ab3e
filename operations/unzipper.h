#pragma once
// TUnzipper: the one controller through which both programs list archives into a contents
// list and extract from them, through the archive engine or, for ZIP files the engine does
// not recognise, through the zip library.
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/arc_type.h"
#include "engine/core/components.h"
#include "engine/core/date_time.h"
#include "engine/lister/arc_lister.h"
#include "engine/sfx/unsfx.h"
#include "operations/archive_contents_model.h"
#include "operations/job_description.h"
#include "operations/unzipper_host.h"
#include "operations/word_parser.h"
#include "platform/shell_link.h"
#include "platform/ziplib/zip_library.h"

// The converter's messages and questions, shown through the UI service.
class TUnzipperSfxPrompts : public engine::SfxPrompts {
public:
    void Warning(const std::string& text) override;
    void Information(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
};

// What one extraction run did, so that callers decide what to open, delete or record.
struct TExtractOutcome {
    std::vector<std::string> Written;  // full paths of the files this run wrote, in entry order
    int Refused = 0;    // entries left out by choice: an existing file kept, skipped after Cancel
    int Failed = 0;     // entries that ended without their file (check, write, password)
    int Errors = 0;     // errors and warnings reported, except the two silent ids
    bool Cancelled = false;      // Cancel was asked during the run
    bool TargetRefused = false;  // the target was refused before anything ran
    // A run that wrote what it was asked for and met nothing on the way.
    bool Clean() const { return !Cancelled && !TargetRefused && Failed == 0 && Errors == 0; }
    bool Wrote(const std::string& path) const;
};

class TUnzipper : public QObject {
    Q_OBJECT
public:
    explicit TUnzipper(IUnzipperHost* host = nullptr, QObject* parent = nullptr);
    ~TUnzipper() override;

    // Components.
    engine::TArcLister ArcLister1;  // the open archive
    engine::TArcLister control;     // type tests of candidate files, never listed
    ziplib::TZipLibrary ZipLibrary1;
    TFParse FParse1;

    // State.
    QPointer<QObject> TargetView;  // a contents list's view: its model is a TArchiveContentsModel
    int OverwriteMode = 0;                   // 0 always, 1 never, 2 only when the entry is newer
    int SelectionMode = 0;
    std::vector<std::string> ExtractSpecs;
    std::vector<std::string> EntryNames;       // stored names, upper-cased
    std::vector<engine::TDateTime> EntryStamps;
    bool Silent = false;
    std::string ArchiveName;
    int EntryCount = 0;
    std::int64_t TotalSize = 0;
    std::vector<std::string> FilterSpecs;
    bool ZipEngineMode = false;
    bool CancelRequested = false;
    bool Installable = false;
    // False after a listing that met an error or a cancel: an empty result then proves nothing.
    bool ListingClean = true;
    // Files the last listing's walks reported, rows or not (empty files are no rows): an
    // archive that holds files is never treated as empty, whatever its rows.
    int WalkedEntries = 0;
    // The last listing walked the whole of ArchiveName, unfiltered and clean, and met no file:
    // only then is the archive empty.
    bool ListedEmptyArchive() const { return listedEmpty_; }
    // A listing is under way: one started now would run inside it and is refused.
    bool Listing() const { return listing_; }

    // Listing.
    void ResetListing();
    void SetFilter(const std::string& specs);
    void ClearFilter() { FilterSpecs.clear(); }
    std::string GetFilter() const;
    void SetArchive(const std::string& name);
    void ListArchive(const std::string& name, QObject* view);

    // Type tests of the open archive and of a candidate (set control's ArchiveFile first).
    bool IsZip() const;
    bool IsLha() const;
    bool IsArj() const;
    bool IsBh() const;
    bool IsArchive() const;
    bool IsWritableFormat() const;
    bool IsSelfExtracting() const;
    bool CanExtract() const;
    bool CandidateIsZip() const;
    bool CandidateIsBh() const;
    bool CandidateIsLha() const;
    bool CandidateIsArchive() const;
    // The job format that updates the open archive (Zip also in zip-engine mode) or the
    // candidate; None when no job writes it.
    JobFormat ArchiveJobFormat() const;
    JobFormat CandidateJobFormat() const;
    // The stub Make Self Exe puts in front of the open archive, or empty when it has none.
    std::string SfxStub() const;
    // Makes the file the candidate and answers whether it is an archive; a name the engine
    // refuses is none (and leaves no earlier candidate to be taken for it).
    bool TakeCandidate(const std::string& path);

    // Extraction.
    void SetOverwriteMode(int mode) { OverwriteMode = mode; }
    void SelectEntries(int mode, const std::string& specs);
    void SetSelection(const std::vector<std::string>& list)
    {
        ExtractSpecs = list;
        rowSpecs_ = 0;
    }
    // Extracts every spec of ExtractSpecs; answers what the run did (also kept in LastOutcome).
    const TExtractOutcome& ExtractTo(bool useStoredFolders, const std::string& target);
    // Copies of the entries of exactly these stored names, without their folders (or with them),
    // into `target` in one pass over the archive (every file replaced, no window); the selection,
    // selection mode and overwrite mode chosen before are kept.
    const TExtractOutcome& ExtractStoredNames(const std::vector<std::string>& names, const std::string& target,
                                              bool useStoredFolders = false);
    TExtractOutcome LastOutcome;
    void CancelExtraction() { CancelRequested = true; }
    // Turns the open self-extracting archive into a plain one beside it.
    void ConvertSfx();

    // Favourites: true when a shortcut in the favourites folder targets ArchiveName (that
    // shortcut is then loaded in PBShellLink1); MakeFavoriteLink writes one.
    platform::TPBShellLink PBShellLink1;
    bool IsFavorite();
    void MakeFavoriteLink();

    // Handlers bound to the components.
    void ArcLister1Read();
    void ZipLibrary1Listing(const ziplib::TZipLibFileStats& record);
    void UnZIP1Error(const std::string& FN, int ECode);
    void UnZIP1FileExists(const std::string& FN, bool& Accept);
    void UnZIP1GetPassword(const std::string& FN, std::string& Password, bool& TryAgain);
    void UnZIP1Progress(const std::string& FN, int Progress);
    void UnZIP1Begin(const std::string& FN, bool& Extract);
    void UnZIP1End(const std::string& FN, bool passed);
    void ZipLibrary1PwdQuery(ziplib::TZipLibPwdQuery& record);
    void ZipLibrary1Status(const ziplib::TZipLibFileStats& record);
    void ZipLibrary1Extracting();
    // The zip library starts a file: remembered, to tell afterwards whether it was written.
    void NoteLibraryTarget(const std::string& storedName);
    void ZipLibrary1Newdisk(int disk);

    // The model of TargetView, or none.
    TArchiveContentsModel* Model() const;

private:
    struct Run;
    void ListWithEngine();
    void ListWithZipLibrary();
    void FlushRows();
    void YieldToUser(bool force);
    void ExtractWithEngine(bool useStoredFolders, const std::string& target);
    void ExtractWithZipEngine(bool useStoredFolders, const std::string& target);
    bool RunIsSilent() const;
    // Lets the window run between entries, at most every few milliseconds.
    void YieldDuringRun();
    // Whether the progress window may be drawn again: drawing it costs more than writing a small
    // file, so it shows the entry and percentage of the moment, a few times a second.
    bool StatusDue();
    // Whether the entry the reader asks about must stay in the archive: a row not chosen whose
    // file would land on a chosen row's file.
    bool KeepUnselected(const engine::TUnBase& reader) const;
    bool Viewer() const { return host_ && host_->IsViewer(); }
    void BindReader(engine::TUnBase& reader);

    IUnzipperHost* host_;
    bool listing_ = false;
    bool listedEmpty_ = false;
    std::vector<TArchiveRow> pending_;  // rows not yet handed to the model
    qint64 lastYield_ = 0;
    // Extraction run state.
    // EntryNames as the run's upper-cased output paths, each to its first entry; made when the
    // first "only when newer" question needs it, so other runs never pay for it.
    std::unordered_map<std::string, std::size_t> outputPaths_;
    bool outputPathsMade_ = false;
    std::unordered_set<std::string> selectedPaths_;  // selected rows' stored paths, upper-cased
    std::unordered_set<std::string> selectedNames_;  // their file names as they will be written
    std::size_t rowSpecs_ = 0;  // the leading specs of ExtractSpecs that are selected rows
    bool rowPass_ = false;      // the engine walks once for all selected rows
    // The entry stamp of an output path (upper-cased) of this run, or none.
    const engine::TDateTime* StampOfOutput(const std::string& upperPath);
    engine::TUnBase* runReader_ = nullptr;    // the reader of the run under way
    bool running_ = false;
    qint64 lastRunYield_ = 0;
    qint64 lastStatusShown_ = 0;
    bool statusShown_ = false;  // drawn once in this run
    // Files the zip library is about to write, with what stood at their name before.
    struct LibraryTarget {
        std::string path;
        bool existed = false;
        long long mtimeNs = 0;
        unsigned long long inode = 0;
    };
    std::vector<LibraryTarget> libraryTargets_;
    std::string runTarget_;
    bool runUsesStoredFolders_ = false;
    bool runSilent_ = false;
    TUnzipperSfxPrompts sfxPrompts_;
    engine::TUnSFX UnSFX1{&sfxPrompts_};
    // ExtractStoredNames: the upper-cased stored paths that alone come out while it runs.
    std::unordered_set<std::string> exactPaths_;
    bool exactSelection_ = false;
};

// The program's single controller.
extern TUnzipper* Unzipper;
