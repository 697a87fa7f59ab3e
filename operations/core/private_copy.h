#pragma once
// Quick extractions: View, Print, the double click and Install take entries of the open archive
// out as private copies (a folder only the user may enter, files without exec bits) that the
// program then opens, prints or runs. One request, and the controller's own choices (the Extract
// dialog's overwrite mode, the selection, Silent) stay as they were.
#include <QString>

#include <string>

#include "operations/core/extract_run.h"

class TUnzipper;
struct TArchiveRow;

// A contents row's entry as the archive names it: the exact stored name when known.
std::string EntrySpecOf(const TArchiveRow& row);

struct TPrivateCopyRequest {
    std::string Entry;          // the entry's stored name; empty: every entry of the archive
    QString Folder;             // the private folder the copies go into, made when missing
    bool OwnFolder = false;     // into a new folder of this run's own inside Folder
    bool ShowProgress = false;  // a progress window (Install); quick copies show none
};

struct TPrivateCopies {
    // Where the copies went; empty when no private folder could be had (the outcome's target
    // was then refused).
    QString Folder;
    QString Copy;             // the entry's private copy; empty when it did not come out
    bool Executable = false;  // the copy looked like a program before its exec bits went
    TExtractOutcome Outcome;
};

// Extracts without stored folders, replacing what stands at the copies' names: an older copy of
// the entry is deleted first, so only this run's copy is ever handed out. Every file written is
// made private (0600). A folder of the run's own that received nothing is removed again.
TPrivateCopies TakePrivateCopies(TUnzipper& u, const TPrivateCopyRequest& request);
