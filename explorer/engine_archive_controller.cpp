/*
 * Implements the explorer's archive controller on top of the engine's lister. SetArchive probes a
 * file's kind into the stored type. ListArchive walks the archive through the lister's callbacks,
 * keeps only entries whose names match the stored wildcard specs, and hands the collected rows to
 * the contents model in one step. Along the way it records the count, total size, installable flag
 * and clean flag that the getters report. The kind queries read the type left by the last
 * SetArchive or successful open in ListArchive. ResetListing clears the listing figures but keeps
 * that type and the filter.
 */
#include "explorer/engine_archive_controller.h"

#include "engine/lister/arc_lister.h"
#include "engine/match/wildcard.h"
#include "engine/messages.h"
#include "operations/archive_contents_model.h"
#include "operations/word_parser.h"
#include "operations/word_parser_configs.h"
#include "operations/xb_string.h"
#include "platform/ui_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using engine::TArcType;

namespace {

// True for every type except the four non-archive markers, so IsArchive is false after a probe
// that could not take the file.
bool Recognised(TArcType t)
{
    return t != TArcType::NA && t != TArcType::Unsupported && t != TArcType::FileError && t != TArcType::Unknown;
}

// A timestamp the engine cannot decode gives a null QDateTime rather than a made-up date.
QDateTime ToDateTime(engine::TDateTime t)
{
    int y, m, d, hh, mm, ss;
    if (!engine::DecodeDateTime(t, y, m, d, hh, mm, ss))
        return {};
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// Compares in upper case, so "Setup.exe" and "setup.EXE" both count; callers pass the entry name
// with its folder already cut off.
bool IsSetupName(const std::string& name)
{
    const std::string upper = Upper(name);
    return upper == "SETUP.EXE" || upper == "INSTALL.EXE";
}

}  // namespace

// Probes with a throwaway lister and lists nothing. When the lister keeps no archive name, the
// type becomes FileError; otherwise the detected kind becomes the type the kind queries report.
// The listing figures are left as they were.
void EngineArchiveController::SetArchive(const std::string& name)
{
    engine::TArcLister probe;
    probe.SetArchiveFile(name);
    type_ = probe.GetArchiveFile().empty() ? TArcType::FileError : probe.ArcType;
}

bool EngineArchiveController::IsArchive() const { return Recognised(type_); }

// Only the figures of the last listing are cleared; the kind and the filter survive, so a
// following ListArchive still filters.
void EngineArchiveController::ResetListing()
{
    archiveName_.clear();
    entryCount_ = 0;
    totalSize_ = 0;
    installable_ = false;
    clean_ = true;
}

// Splits the specs with the listing word parser into separate wildcards and stops at the first
// empty word. A "*.*" is dropped only while nothing has been kept, so "*.*" alone leaves the
// filter empty (no filtering), while "*.txt *.*" keeps both. An empty spec string also empties the
// filter.
void EngineArchiveController::SetFilter(const std::string& specs)
{
    filter_.clear();
    TFParse parser;
    ConfigureForListing(parser);
    parser.SetText(specs);
    for (std::string word = parser.GetNextWord(); !word.empty(); word = parser.GetNextWord())
        if (!(filter_.empty() && word == "*.*"))
            filter_.push_back(word);
}

// Joins the kept specs with single spaces, for example {"*.txt","*.doc"} gives "*.txt *.doc". An
// empty filter reports "*.*", which SetFilter turns back into an empty filter.
std::string EngineArchiveController::GetFilter() const
{
    std::string text;
    for (const auto& spec : filter_)
        text += (text.empty() ? "" : " ") + spec;
    return text.empty() ? "*.*" : text;
}

// The lister calls OnRead once per stored entry and OnError for each problem, both inside the
// synchronous ListArchive call below. Rows go into a local vector and reach the model in one
// SetRows at the end, so the model's rows are replaced, not added to. Returns whether no error
// spoiled the walk; only the first reported error is shown, once, after the rows are in place.
bool EngineArchiveController::ListArchive(const std::string& name, TArchiveContentsModel& rows)
{
    engine::TArcLister lister;
    std::vector<TArchiveRow> listed;
    // Reset for each listing because the error callback may clear it in the middle of the walk.
    clean_ = true;
    std::string firstError;
    lister.OnError = [&](engine::TAwkMain*, const std::string& file, const std::string&, int code) {
        // Volume notices are warnings; everything else spoils the listing.
        if (code == engine::msg::NextVolume || code == engine::msg::PreviousVolume)
            return;
        clean_ = false;
        // "Unknown file type" and the cancel notice stay silent.
        if (firstError.empty() && code != 25202 && code != 26900)
            firstError = engine::MessageText(code) + "\n" + file;
    };
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // Splits each stored name at its last slash or backslash. "docs\a.txt" gives Name "a.txt" and
    // Path "docs\" with the separator kept, and a bare "a.txt" gives an empty Path. Only Name is
    // matched against the filter.
    lister.OnRead = [&](engine::TAwkMain*, int) {
        const std::string stored = lister.FileName;
        const auto cut = stored.find_last_of("\\/");
        TArchiveRow row;
        row.Name = cut == std::string::npos ? stored : stored.substr(cut + 1);
        row.Path = cut == std::string::npos ? std::string() : stored.substr(0, cut + 1);
        if (!filter_.empty()) {
            bool matched = false;
            for (const auto& spec : filter_)
                matched = matched || engine::WildcardMatch(row.Name, spec, false);
            // An entry matching none of the specs is dropped before it adds to the size, the count
            // or the installable flag.
            if (!matched)
                return;
        }
        row.Size = lister.UnpackedSize;
        row.Packed = lister.PackedSize;
        row.Ratio = lister.Ratio;
        row.Modified = ToDateTime(lister.FileDate);
        if (lister.FileComment)
            row.Comment = *lister.FileComment;
        // Set once any entry that passed the filter has a setup name; only ResetListing clears it
        // again.
        installable_ = installable_ || IsSetupName(row.Name);
        // Sums the unpacked sizes of the entries that passed the filter.
        totalSize_ += row.Size;
        listed.push_back(std::move(row));
        // Keep the window alive on long listings.
        if (sinceEvents.elapsed() > 50) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    };
    // Recorded before the open, so ArchiveName reports the name even when the open fails.
    archiveName_ = name;
    lister.SetArchiveFile(name);
    // An empty name from the lister means the file could not be opened as an archive. No walk
    // runs, the listing is unclean, and SetRows below empties the model.
    if (lister.GetArchiveFile().empty()) {
        clean_ = false;
    } else {
        // Only a successful open updates the kind.
        type_ = lister.ArcType;
        // An exception ends the walk, keeps the rows collected so far and marks the listing
        // unclean.
        try {
            lister.ListArchive();
        } catch (const std::exception&) {
            clean_ = false;
        }
    }
    entryCount_ = static_cast<int>(listed.size());
    rows.SetRows(std::move(listed));
    if (!firstError.empty())
        platform::Ui().MessageBox(nullptr, "Parcelon", QString::fromStdString(firstError), platform::MsgIcon::Error,
                                  platform::mbOK);
    return clean_;
}

// True for both zip kinds, or for any archive while zip-engine mode is on; this class always
// reports that mode as off.
bool EngineArchiveController::IsZip() const
{
    return type_ == TArcType::ZIP || type_ == TArcType::Zip250 || ZipEngineMode();
}
bool EngineArchiveController::IsLha() const { return type_ == TArcType::LHA || type_ == TArcType::LZH; }
bool EngineArchiveController::IsBh() const { return type_ == TArcType::BH; }
bool EngineArchiveController::IsArj() const { return type_ == TArcType::ARJ; }
// Only these five kinds count as extractable here; the zip, LHA and BH kinds are not among them.
bool EngineArchiveController::CanExtract() const
{
    switch (type_) {
    case TArcType::ARJ: case TArcType::ARC: case TArcType::TAR: case TArcType::GZip: case TArcType::ZOO: return true;
    default: return false;
    }
}
// The six self-extracting executable kinds.
bool EngineArchiveController::IsSelfExtracting() const
{
    switch (type_) {
    case TArcType::ZipExe: case TArcType::Zip250Exe: case TArcType::ArjExe: case TArcType::ArcExe:
    case TArcType::LzhExe: case TArcType::BHExe: return true;
    default: return false;
    }
}
