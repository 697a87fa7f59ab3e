#pragma once
// What the explorer window asks of the listing controller. The engine-backed controller below
// serves until the shared listing controller takes its place behind this same interface.
#include <cstdint>
#include <string>

class TArchiveContentsModel;

class ArchiveController {
public:
    virtual ~ArchiveController() = default;

    // Detects the file's type; the kind tests below answer for it.
    virtual void SetArchive(const std::string& name) = 0;
    virtual bool IsArchive() const = 0;
    virtual void ResetListing() = 0;
    // Lists the archive's entries (through the filter) into rows; processes pending events while
    // it runs. Fills ArchiveName, EntryCount and TotalSize. False when the listing failed.
    virtual bool ListArchive(const std::string& name, TArchiveContentsModel& rows) = 0;
    virtual void ClearFilter() = 0;
    virtual void SetFilter(const std::string& specs) = 0;
    virtual std::string GetFilter() const = 0;

    virtual bool IsZip() const = 0;
    virtual bool IsLha() const = 0;
    virtual bool IsBh() const = 0;
    virtual bool IsArj() const = 0;
    virtual bool CanExtract() const = 0;
    virtual bool IsSelfExtracting() const = 0;
    virtual bool IsFavorite() const = 0;
    virtual bool ZipEngineMode() const = 0;
    virtual bool Installable() const = 0;

    virtual const std::string& ArchiveName() const = 0;
    virtual int EntryCount() const = 0;
    virtual std::int64_t TotalSize() const = 0;
    virtual void SetTotalSize(std::int64_t size) = 0;
    // True when the last listing ended without an error or a cancel.
    virtual bool LastListingClean() const = 0;
};
