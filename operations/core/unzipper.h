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
#include "operations/core/archive_contents_model.h"
#include "operations/core/extract_request.h"
#include "operations/core/extract_run.h"
#include "operations/core/job_description.h"
#include "operations/core/unzipper_host.h"
#include "operations/core/word_parser.h"
#include "platform/core/shell_link.h"
#include "platform/ziplib/zip_library.h"

// The converter's messages and questions, shown through the UI service.
class TUnzipperSfxPrompts : public engine::SfxPrompts {
public:
    void Warning(const std::string& text) override;
    void Information(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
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

    // Extraction. The setters record the choices that ExtractTo(useStoredFolders, target) puts
    // into a request; a caller with a request of its own leaves them as they are.
    void SetOverwriteMode(int mode) { OverwriteMode = mode; }
    void SelectEntries(int mode, const std::string& specs);
    void SetSelection(const std::vector<std::string>& list)
    {
        ExtractSpecs = list;
        chosen_ = TExtractSelection();
    }
    // The entries SelectEntries(mode, masks) would choose, as a value; the controller's own
    // selection stays as it is.
    TExtractSelection SelectionOf(int mode, const std::string& specs);
    // The request the setters describe: the selection, OverwriteMode and Silent chosen last.
    TExtractRequest RequestFor(bool useStoredFolders, const std::string& target) const;
    // Extracts what the setters chose; answers what the run did (also kept in LastOutcome).
    const TExtractOutcome& ExtractTo(bool useStoredFolders, const std::string& target);
    // Runs one extraction request from the open archive. A run asked for while another archive
    // operation is under way does not start: the user is told, and the outcome says Busy.
    const TExtractOutcome& ExtractTo(const TExtractRequest& request);
    // Copies of the entries of exactly these stored names, without their folders (or with them),
    // into `target` in one pass over the archive (every file replaced, no window).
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
    void ListWithEngine();
    void ListWithZipLibrary();
    void FlushRows();
    void YieldToUser(bool force);
    void ExtractWithEngine(TExtractRun& run);
    void ExtractWithZipEngine(TExtractRun& run);
    // Says that another archive operation runs, and marks the outcome so.
    void RefuseBusy(TExtractOutcome& outcome);
    // Lets the window run between entries, at most every few milliseconds.
    void YieldDuringRun();
    // Whether the progress window may be drawn again: drawing it costs more than writing a small
    // file, so it shows the entry and percentage of the moment, a few times a second.
    bool StatusDue();
    bool Viewer() const { return host_ && host_->IsViewer(); }
    void BindReader(engine::TUnBase& reader, const TExtractRequest& request);

    IUnzipperHost* host_;
    bool listing_ = false;
    bool listedEmpty_ = false;
    std::vector<TArchiveRow> pending_;  // rows not yet handed to the model
    qint64 lastYield_ = 0;
    // What SelectEntries chose besides ExtractSpecs and SelectionMode.
    TExtractSelection chosen_;
    // The extraction under way, if any: it lives in ExtractTo and is gone when it returns.
    TExtractRun* run_ = nullptr;
    TUnzipperSfxPrompts sfxPrompts_;
    engine::TUnSFX UnSFX1{&sfxPrompts_};
};

// The program's single controller.
extern TUnzipper* Unzipper;
