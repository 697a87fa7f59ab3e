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
#include <vector>

#include "engine/arc_type.h"
#include "engine/core/components.h"
#include "engine/core/date_time.h"
#include "engine/formats/sfx/unsfx.h"
#include "engine/lister/arc_lister.h"
#include "operations/archive_contents_model.h"
#include "operations/unzipper_host.h"
#include "operations/word_parser.h"
#include "platform/shell_link.h"
#include "platform/ziplib/zip_library.h"

class QAbstractItemView;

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
    QPointer<QAbstractItemView> TargetView;  // its model is a TArchiveContentsModel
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

    // Listing.
    void ResetListing();
    void SetFilter(const std::string& specs);
    void ClearFilter() { FilterSpecs.clear(); }
    std::string GetFilter() const;
    void SetArchive(const std::string& name);
    void ListArchive(const std::string& name, QAbstractItemView* view);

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

    // Extraction.
    void SetOverwriteMode(int mode) { OverwriteMode = mode; }
    void SelectEntries(int mode, const std::string& specs);
    void SetSelection(const std::vector<std::string>& list) { ExtractSpecs = list; }
    void ExtractTo(bool useStoredFolders, const std::string& target);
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
    void ZipLibrary1PwdQuery(ziplib::TZipLibPwdQuery& record);
    void ZipLibrary1Status(const ziplib::TZipLibFileStats& record);
    void ZipLibrary1Extracting();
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
    bool Viewer() const { return host_ && host_->IsViewer(); }
    void BindReader(engine::TUnBase& reader);

    IUnzipperHost* host_;
    std::vector<TArchiveRow> pending_;  // rows not yet handed to the model
    qint64 lastYield_ = 0;
    // Extraction run state.
    std::vector<std::string> outputPaths_;  // EntryNames as the run's output paths
    std::vector<std::string> selectedPaths_;  // selected rows' stored paths, upper-cased
    std::string runTarget_;
    bool runUsesStoredFolders_ = false;
    bool runSilent_ = false;
    TUnzipperSfxPrompts sfxPrompts_;
    engine::TUnSFX UnSFX1{&sfxPrompts_};
};

// The program's single controller.
extern TUnzipper* Unzipper;
