// What the programs offer for each archive type against what the engine's row for it can do: an
// offer the engine cannot keep is a command that opens a window and then does nothing.
#include <gtest/gtest.h>

#include <string>

#include "engine/format_table.h"
#include "engine/lister/walker.h"
#include "operations/core/archive_formats.h"

namespace {

using engine::TArcType;

TEST(ArchiveFormats, EveryOfferIsOneTheEngineCanKeep)
{
    for (int i = 0; i <= static_cast<int>(TArcType::ZOO); ++i) {
        const auto t = static_cast<TArcType>(i);
        const ArchiveFormatRow& row = FormatRow(t);
        SCOPED_TRACE(std::string(engine::ArcTypeName(t)));
        EXPECT_EQ(row.type, t);
        const bool walks = engine::MakeWalker(t) != nullptr;
        const bool reads = engine::MakeExtractorFor(t) != nullptr;
        // Listed means walked; what Parcelpeek offers, Parcelon offers too.
        EXPECT_TRUE(!row.archive || walks);
        EXPECT_TRUE(!row.viewerArchive || row.archive);
        EXPECT_TRUE(!row.viewerExtracts || row.extracts);
        EXPECT_TRUE(!row.extracts || row.archive);
        // Extraction has a reader, but for HA, which both programs offer and the engine only
        // lists (the controller then says "Unsupported compression method"); what Parcelon lists
        // and the engine reads, it extracts.
        EXPECT_TRUE(!(row.extracts && t != TArcType::HA) || reads) << "extracts " << row.extracts;
        EXPECT_TRUE(!(row.archive && reads) || row.extracts) << "reads but offers no extraction";
        // A job writes only what the engine reads back, in a format some job writes.
        if (row.jobFormat != JobFormat::None) {
            EXPECT_EQ(JobFormatName(row.jobFormat), row.family);
            EXPECT_TRUE(row.writable && reads && !row.inProgram);
        }
        EXPECT_TRUE(!row.writable || JobFormatNamed(std::string(row.family)) != JobFormat::None);
        EXPECT_EQ(JobFormatOrZip(t), row.jobFormat == JobFormat::None ? JobFormat::Zip : row.jobFormat);
        // Make Self Exe puts a stub in front of a plain archive; back to native format starts
        // from a program (or from a BH archive, which the system counts among them).
        EXPECT_TRUE(row.sfxStub.empty() || (!row.inProgram && row.sfxStub == std::string(row.family) + "Sfx.exe"));
        EXPECT_TRUE(!row.selfExtracting || row.inProgram || t == TArcType::BH);
        EXPECT_EQ(row.family.empty(), !walks);
    }
}

}  // namespace
