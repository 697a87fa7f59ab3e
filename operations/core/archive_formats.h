#pragma once
// What the two programs offer for each archive type the engine detects: one row per type. The
// controllers' kind tests (TUnzipper::IsZip and the others), the commands that pick a job's
// format or a self-extractor's stub and the command-line drivers all read it; adding a type is
// one row here beside its row in the engine's format table.
#include <string_view>

#include "engine/arc_type.h"
#include "operations/core/job_description.h"

struct ArchiveFormatRow {
    engine::TArcType type;
    // The format family: "Zip", "Lha", "Bh", "Arj", "Arc", "Pak", "Cab", "GZip", "Ha", "Rar",
    // "Tar", "Zoo" (a job format's name is its family's); empty for NA to Unknown.
    std::string_view family;
    bool inProgram;             // the archive follows a program
    JobFormat jobFormat;        // the job format that updates an open archive of the type, or None
    bool writable;              // the explorer adds to it, deletes from it and updates it
    bool selfExtracting;        // a program that converts back to its native format
    bool archive;               // Parcelon takes it for an archive (lists it)
    bool viewerArchive;         // the same in Parcelpeek
    bool extracts;              // Parcelon extracts from it
    bool viewerExtracts;        // the same in Parcelpeek
    std::string_view sfxStub;   // the stub Make Self Exe puts in front of it, or empty
    // How the extraction controller drives the engine's reader of the type.
    bool readerProgress = true;   // the reader reports progress per entry (ZOO's does not)
    bool barPerMask = true;       // the progress bar starts again for every mask (not BH's)
    bool progressWindow = true;   // an extraction shows the progress window (BH's does not)
};

// The row of a type; every value of TArcType has one.
const ArchiveFormatRow& FormatRow(engine::TArcType type);

// The job format that rebuilds an archive of the type: its own when it has one, else Zip.
JobFormat JobFormatOrZip(engine::TArcType type);
