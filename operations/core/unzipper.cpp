/*
 * Lists and classifies archives for the contents view. ListArchive walks an archive with the
 * engine's lister, once per filter spec, or with the zip library when ZipEngineMode is set. Each
 * entry's callback builds a row, updates the counts and queues the row; queued rows reach the
 * model in batches, and the walk yields to pending events at intervals. A second lister, control,
 * only classifies candidate files. Lister errors go through UnZIP1Error, which marks the listing
 * unclean, may count the error against a run and offers Cancel.
 */
#include "operations/core/unzipper.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <filesystem>

#include "operations/core/activity_gate.h"
#include "engine/core/path_parts.h"
#include "engine/core/shared_routines.h"
#include "engine/messages.h"
#include "operations/core/archive_formats.h"
#include "operations/core/shown_name.h"
#include "operations/core/run_windows.h"
#include "operations/core/wait_cursor.h"
#include "operations/core/word_parser_configs.h"
#include "operations/core/xb_string.h"
#include "operations/core/zip_result.h"
#include "platform/core/ui_service.h"

// The first TUnzipper constructed registers itself here and clears it on destruction; later
// instances leave it untouched.
TUnzipper* Unzipper = nullptr;

using engine::TArcType;

namespace {

// Rows reach the model in batches: one insertion per batch keeps a 100,000-row listing fast.
constexpr std::size_t kRowBatch = 4096;
// The walk yields to the user interface at most this often (milliseconds).
constexpr qint64 kYieldInterval = 30;

// One timer, started on the first call and shared by every instance; lastYield_ is compared with
// its elapsed milliseconds.
qint64 WalkClockMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The name's parts up to and after its last separator ("\", "/" or ":").
std::pair<std::string, std::string> SplitStoredName(const std::string& name)
{
    // For "DOCS\README.TXT" the file part is "README.TXT" and the folder part "DOCS\", separator
    // included.
    std::string file = engine::StoredNamePart(name);
    return {name.substr(0, name.size() - file.size()), std::move(file)};
}

bool InstallerName(const std::string& name)
{
    // Compared upper-cased, so "Setup.exe" and "install.EXE" also mark the archive installable.
    const std::string upper = Upper(name);
    return upper == "INSTALL.EXE" || upper == "SETUP.EXE";
}

// Archive dates are clock readings without a zone. They are kept as such (a value marked UTC that
// shows the reading unchanged): a local-time value would consult the zone data for every row,
// which dominated listing large archives.
QDateTime DateTimeOf(engine::TDateTime t)
{
    int y, mo, d, h, mi, s;
    // A date the engine cannot decode gives a null QDateTime.
    if (!engine::DecodeDateTime(t, y, mo, d, h, mi, s))
        return {};
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

}  // namespace

TUnzipper::TUnzipper(IUnzipperHost* host, QObject* parent) : QObject(parent), host_(host)
{
    setObjectName("Unzipper");
    if (!Unzipper)
        Unzipper = this;
    ArcLister1.FileSpec = "*.*";
    ArcLister1.OnRead = [this](engine::TAwkMain*, int) { ArcLister1Read(); };
    ArcLister1.OnError = [this](engine::TAwkMain*, const std::string& fn, const std::string&, int code) {
        UnZIP1Error(fn, code);
    };
    control.FileSpec = "*.*";
    ConfigureForListing(FParse1);
    FParse1.MAX_WORD_LENGTH = 255;
    ZipLibrary1.Compression = 6;
    ZipLibrary1.MultidiskMode = true;
    ZipLibrary1.StoredExtensions = ".ZIP;.LZH;.ARC;.ARJ;.ZOO";
    ZipLibrary1.OnExtracting = [this](const ziplib::TZipLibFileStats& r) {
        NoteLibraryTarget(r.FileName);
        ZipLibrary1Extracting();
    };
    ZipLibrary1.OnListing = [this](const ziplib::TZipLibFileStats& r) { ZipLibrary1Listing(r); };
    ZipLibrary1.OnPwdQuery = [this](ziplib::TZipLibPwdQuery& r) { ZipLibrary1PwdQuery(r); };
    ZipLibrary1.OnStatus = [this](const ziplib::TZipLibFileStats& r) { ZipLibrary1Status(r); };
    ZipLibrary1.OnNewdisk = [this](int n) { ZipLibrary1Newdisk(n); };
}

TUnzipper::~TUnzipper()
{
    if (Unzipper == this)
        Unzipper = nullptr;
}

TArchiveContentsModel* TUnzipper::Model() const
{
    // No view, a view the windows layer does not know, or a model that is not a
    // TArchiveContentsModel gives null.
    return TargetView ? qobject_cast<TArchiveContentsModel*>(RunWindows().ModelOf(TargetView)) : nullptr;
}

// Leaves FilterSpecs, TargetView and the name and stamp lists alone; only the archive's identity,
// flags and counts are cleared.
void TUnzipper::ResetListing()
{
    ArchiveName.clear();
    CancelRequested = false;
    EntryCount = 0;
    TotalSize = 0;
    ZipEngineMode = false;
    Installable = false;
    listedEmpty_ = false;
}

void TUnzipper::SetFilter(const std::string& specs)
{
    FilterSpecs.clear();
    FParse1.SetText(specs);
    bool first = true;
    // A leading "*.*" is dropped, so "*.* *.txt" keeps only "*.txt" while "*.txt *.*" keeps both
    // words.
    for (std::string word = FParse1.GetNextWord(); !word.empty(); word = FParse1.GetNextWord()) {
        if (!(first && word == "*.*"))
            FilterSpecs.push_back(word);
        first = false;
    }
}

std::string TUnzipper::GetFilter() const
{
    if (FilterSpecs.empty())
        return "*.*";
    std::string text;
    for (const std::string& s : FilterSpecs)
        text += s + " ";
    return text;
}

void TUnzipper::SetArchive(const std::string& name)
{
    if (listing_)
        return;  // the walk under way reads the open archive
    try {
        ArcLister1.SetArchiveFile(name);
    } catch (const engine::E_RAISE&) {
        // detection failures reach the user through the lister's error event
    }
    // A file the engine does not classify but whose upper-cased name contains ".ZIP" anywhere is
    // listed by the zip library; the flag stays set until ResetListing.
    if (!IsArchive() && Upper(name).find(".ZIP") != std::string::npos)
        ZipEngineMode = true;
}

void TUnzipper::ListArchive(const std::string& name, QObject* view)
{
    // A listing reached through the pending events of another would change the rows, counts
    // and archive of the one under way.
    operations::ActivityGate::Token gate(operations::TActivity::Listing);
    if (listing_ || !gate.Entered()) {
        // A refused listing is only marked unclean; rows, archive and counts stay as they were.
        ListingClean = false;
        operations::ActivityGate::SayRefused(operations::TActivity::Listing);
        return;
    }
    // Clears listing_ on every exit from here on, an exception from the walk included.
    struct ListingFlag {
        bool& on;
        explicit ListingFlag(bool& flag) : on(flag) { on = true; }
        ~ListingFlag() { on = false; }
    } listingFlag{listing_};
    if (host_)
        host_->SetTrayBusy(true);
    ListingClean = true;
    WalkedEntries = 0;
    listedEmpty_ = false;
    // An empty name clears the archive name and, only in the viewer, the rows; the listing counts
    // as clean.
    if (name.empty()) {
        ArchiveName.clear();
        TargetView = view;
        if (Viewer() && Model())
            Model()->Clear();
    } else if (std::filesystem::exists(name)) {
        QCoreApplication::processEvents();
        EntryCount = 0;
        TargetView = view;
        if (TArchiveContentsModel* model = Model())
            model->Clear();
        ArchiveName = name;
        WaitCursor busy;
        // TotalSize and Installable are not reset here, only by ResetListing, so they add up over
        // listings in between.
        EntryNames.clear();
        EntryStamps.clear();
        pending_.clear();
        if (ZipEngineMode)
            ListWithZipLibrary();
        else
            ListWithEngine();
        // Rows left below a full batch reach the model here.
        FlushRows();
        if (CancelRequested)
            ListingClean = false;
        // Only a clean walk that saw no file entries and had no filter that could hide any counts
        // as empty; a "*.txt" filter over an archive without text files does not.
        const bool unfiltered =
            FilterSpecs.empty() || std::find(FilterSpecs.begin(), FilterSpecs.end(), "*.*") != FilterSpecs.end();
        listedEmpty_ = ListingClean && WalkedEntries == 0 && unfiltered;
    } else {
        // A name that does not exist leaves the previous rows and archive as they were, only
        // marked unclean.
        ListingClean = false;
    }
    if (host_)
        host_->SetTrayBusy(false);
}

void TUnzipper::ListWithZipLibrary()
{
    platform::Ui().Beep();
    ZipLibrary1.ZipFileName = ArchiveName;
    // The library gets every filter spec at once, while the engine walks once per spec.
    ZipLibrary1.FilesToProcess = FilterSpecs.empty() ? std::vector<std::string>{"*.*"} : FilterSpecs;
    const int result = ZipLibrary1.List();
    // A listing that fails is said, not left as an empty list.
    if (result != 0) {
        ListingClean = false;
        ShowZipResult(result, ZipLibrary1.ZipFileName);
    }
}

void TUnzipper::ListWithEngine()
{
    const std::vector<std::string> specs = FilterSpecs.empty() ? std::vector<std::string>{"*.*"} : FilterSpecs;
    for (const std::string& spec : specs) {
        try {
            // Set again for every walk: a lister does not start a second walk of the same
            // archive cleanly from where the first one ended.
            ArcLister1.SetArchiveFile(ArchiveName);
            ArcLister1.SetFileSpec(spec);
            ArcLister1.ListArchive();
        } catch (const engine::E_RAISE&) {
            // A failure stops the remaining specs; rows queued from earlier specs are still
            // flushed by ListArchive.
            ListingClean = false;
            return;
        } catch (const engine::EEngineBusy&) {
            // The engine refused to walk; the user gets the same refusal message as the gate
            // gives.
            ListingClean = false;
            operations::ActivityGate::SayRefused(operations::TActivity::Listing);
            return;
        }
    }
}

void TUnzipper::FlushRows()
{
    if (pending_.empty())
        return;
    // Without a model the batch is discarded.
    if (TArchiveContentsModel* model = Model())
        model->AppendRows(std::move(pending_));
    pending_.clear();
}

void TUnzipper::YieldToUser(bool force)
{
    const qint64 now = WalkClockMs();
    // Unforced calls return when less than 30 ms have passed since the last yield; each yield
    // first hands queued rows to the model, so the list grows while events run.
    if (!force && now - lastYield_ < kYieldInterval)
        return;
    lastYield_ = now;
    FlushRows();
    QCoreApplication::processEvents();
}

void TUnzipper::ArcLister1Read()
{
    const engine::TArcLister& l = ArcLister1;
    // Empty files are entries too, folders are not: their names end with a separator.
    if (!l.FileName.empty() && l.FileName.back() != '\\' && l.FileName.back() != '/')
        ++WalkedEntries;
    // Entries of zero or unknown size are counted in WalkedEntries but get no row, so empty files
    // do not show, yet they keep the archive from counting as empty.
    if (l.UnpackedSize <= 0)
        return;
    auto [folder, file] = SplitStoredName(l.FileName);
    TArchiveRow row;
    row.Name = ShownFileName(file);
    row.Size = l.UnpackedSize;
    row.Modified = DateTimeOf(l.FileDate);
    row.Ratio = l.Ratio;
    row.Packed = l.PackedSize;
    row.Path = engine::ConvertSlashes(ShownPath(folder));
    row.Comment = l.FileComment.value_or("");
    // The shown columns read the name; the stored name is what extraction writes (the bytes of a
    // Unix-made name that is not UTF-8), which finds the entry and its file again.
    row.StoredName = engine::ConvertSlashes(l.OutputName);
    if (InstallerName(row.Name))
        Installable = true;
    TotalSize += l.UnpackedSize;
    ++EntryCount;
    // One upper-cased stored name and one stamp for each row added, in row order.
    EntryNames.push_back(Upper(row.StoredName));
    EntryStamps.push_back(l.FileDate);
    pending_.push_back(std::move(row));
    if (pending_.size() >= kRowBatch)
        FlushRows();
    // In the viewer the walk never yields, so rows reach the model only at full batches and at the
    // end.
    if (!Viewer())
        YieldToUser(false);
}

// Library rows keep their names as the library gives them, without proper case. Every record
// counts as an entry and a row, zero sizes and folders included, and EntryNames and EntryStamps
// are not filled.
void TUnzipper::ZipLibrary1Listing(const ziplib::TZipLibFileStats& record)
{
    auto [folder, file] = SplitStoredName(record.FileName);
    TArchiveRow row;
    row.Name = file;
    row.Size = static_cast<std::int64_t>(record.Size);
    // Library times are Unix times, converted to the engine's date type before becoming a
    // zone-less QDateTime.
    row.Modified = DateTimeOf(engine::UnixToDateTime(record.DateTime));
    row.LibraryRow = true;
    row.Ratio = record.Ratio;
    row.Packed = static_cast<std::int64_t>(record.CompressedSize);
    row.Path = folder;
    row.Comment = record.Comment;
    row.StoredName = record.FileName;
    if (InstallerName(row.Name))
        Installable = true;
    ++WalkedEntries;
    TotalSize += row.Size;
    ++EntryCount;
    pending_.push_back(std::move(row));
    if (pending_.size() >= kRowBatch)
        FlushRows();
}

void TUnzipper::UnZIP1Error(const std::string& FN, int ECode)
{
    // Volume-change notices neither mark the listing unclean nor count as errors; unknown types
    // and skipped files mark it unclean but are not counted against a run.
    if (ECode != engine::msg::NextVolume && ECode != engine::msg::PreviousVolume) {
        ListingClean = false;
        if (run_ && ECode != engine::msg::UnknownFileType && ECode != engine::msg::SkippedFile)
            ++run_->Outcome.Errors;
    }
    // The status window is hidden for the message box and shown again afterwards unless the run,
    // or the listing when no run is set, is silent.
    HideStatusform();
    QCoreApplication::processEvents();
    if (ECode != engine::msg::UnknownFileType && ECode != engine::msg::SkippedFile) {
        const QString text = QString::fromStdString(FN) + "\n" + QString::fromStdString(engine::MessageText(ECode));
        // Cancel in the box cancels the extraction; unknown-type and skipped-file codes show no
        // box at all.
        if (platform::Ui().MessageBox(nullptr, "Parcelon", text, platform::MsgIcon::Error, platform::mbOKCancel)
            == platform::mrCancel)
            CancelExtraction();
    }
    if (!(run_ ? run_->Silent : Silent))
        ShowStatusform();
}

// ZipEngineMode makes the archive count as a ZIP whatever type the engine detected.
bool TUnzipper::IsZip() const { return FormatRow(ArcLister1.ArcType).jobFormat == JobFormat::Zip || ZipEngineMode; }
bool TUnzipper::IsLha() const { return FormatRow(ArcLister1.ArcType).jobFormat == JobFormat::Lha; }
bool TUnzipper::IsArj() const { return ArcLister1.ArcType == TArcType::ARJ; }
bool TUnzipper::IsBh() const { return FormatRow(ArcLister1.ArcType).jobFormat == JobFormat::Bh; }
bool TUnzipper::IsArchive() const { return FormatRow(ArcLister1.ArcType).archive || ZipEngineMode; }
bool TUnzipper::IsWritableFormat() const { return FormatRow(ArcLister1.ArcType).writable; }
// False until ListArchive has set ArchiveName for an existing file.
bool TUnzipper::IsSelfExtracting() const { return !ArchiveName.empty() && FormatRow(ArcLister1.ArcType).selfExtracting; }

bool TUnzipper::CanExtract() const
{
    const ArchiveFormatRow& row = FormatRow(ArcLister1.ArcType);
    // The viewer answers from its own per-format column.
    return !ArchiveName.empty() && (Viewer() ? row.viewerExtracts : row.extracts);
}

JobFormat TUnzipper::ArchiveJobFormat() const { return IsZip() ? JobFormat::Zip : FormatRow(ArcLister1.ArcType).jobFormat; }
std::string TUnzipper::SfxStub() const
{
    // A file the zip library lists is a ZIP.
    return std::string(FormatRow(ZipEngineMode ? TArcType::ZIP : ArcLister1.ArcType).sfxStub);
}
// Candidate queries read the second lister, control, which TakeCandidate fills, so the open
// archive's lister is untouched.
JobFormat TUnzipper::CandidateJobFormat() const { return FormatRow(control.ArcType).jobFormat; }
bool TUnzipper::CandidateIsZip() const { return CandidateJobFormat() == JobFormat::Zip; }
bool TUnzipper::CandidateIsBh() const { return CandidateJobFormat() == JobFormat::Bh; }
bool TUnzipper::CandidateIsLha() const { return CandidateJobFormat() == JobFormat::Lha; }

bool TUnzipper::TakeCandidate(const std::string& path)
{
    try {
        control.SetArchiveFile(path);
    } catch (const std::exception&) {
        // Any std::exception from classifying the path answers false instead of propagating.
        return false;
    }
    return CandidateIsArchive();
}

bool TUnzipper::CandidateIsArchive() const
{
    const ArchiveFormatRow& row = FormatRow(control.ArcType);
    return Viewer() ? row.viewerArchive : row.archive;
}
