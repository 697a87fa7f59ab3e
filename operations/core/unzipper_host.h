#pragma once
// What the listing and extraction controller asks of the window that hosts it. Parcelon's
// explorer and Parcelpeek's viewer both implement it; the defaults suit a host without a
// notification icon.
class IUnzipperHost {
public:
    virtual ~IUnzipperHost() = default;
    // The notification icon's animated state during a listing or extraction, normal after.
    virtual void SetTrayBusy(bool busy) { (void)busy; }
    // Parcelpeek's controller: no notification icon, its own CanExtract and CandidateIsArchive
    // sets, an empty name also clears the list, no message processing per listed row.
    virtual bool IsViewer() const { return false; }
};
