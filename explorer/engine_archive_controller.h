/*
 * Declares the engine-backed archive controller. It keeps the last probed archive kind, the
 * wildcard filter and the figures of the last listing, and answers the base interface's queries
 * from them. It never reports a favourite or zip-engine mode.
 */
#pragma once
// The explorer's listing controller over the engine's lister.
#include "explorer/archive_controller.h"

#include "engine/arc_type.h"

#include <vector>

class EngineArchiveController : public ArchiveController {
public:
    void SetArchive(const std::string& name) override;
    bool IsArchive() const override;
    void ResetListing() override;
    bool ListArchive(const std::string& name, TArchiveContentsModel& rows) override;
    void ClearFilter() override { filter_.clear(); }
    void SetFilter(const std::string& specs) override;
    std::string GetFilter() const override;

    bool IsZip() const override;
    bool IsLha() const override;
    bool IsBh() const override;
    bool IsArj() const override;
    bool CanExtract() const override;
    bool IsSelfExtracting() const override;
    bool IsFavorite() const override { return false; }
    bool ZipEngineMode() const override { return false; }
    bool Installable() const override { return installable_; }

    const std::string& ArchiveName() const override { return archiveName_; }
    int EntryCount() const override { return entryCount_; }
    std::int64_t TotalSize() const override { return totalSize_; }
    // Replaces the summed size with a caller's figure; the next listing adds to whatever is
    // stored.
    void SetTotalSize(std::int64_t size) override { totalSize_ = size; }
    bool LastListingClean() const override { return clean_; }

private:
    // NA until a probe or a successful open; NA counts as no archive.
    engine::TArcType type_ = engine::TArcType::NA;
    std::string archiveName_;
    // Empty means no filtering; GetFilter then reports "*.*".
    std::vector<std::string> filter_;
    int entryCount_ = 0;
    std::int64_t totalSize_ = 0;
    bool installable_ = false;
    // True until an error callback or a failed open during the last ListArchive.
    bool clean_ = true;
};
