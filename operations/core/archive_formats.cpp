#include "operations/core/archive_formats.h"

#include <array>

using engine::TArcType;

namespace {

// Columns: type, family, inside a program, job format, writable, self-extracting, archive in
// Parcelon / in Parcelpeek, extracts in Parcelon / in Parcelpeek, self-extractor stub, and where
// the reader is driven otherwise, its progress, the bar per mask and the progress window.
// Parcelpeek neither lists nor extracts a BH program or a gzip file. Neither program takes an
// LHA program: the one Make Self Exe writes extracts by itself, and nothing converts it back.
constexpr std::array<ArchiveFormatRow, 26> kRows = {{
    {TArcType::NA, "", false, JobFormat::None, false, false, false, false, false, false, ""},
    {TArcType::Unsupported, "", false, JobFormat::None, false, false, false, false, false, false, ""},
    {TArcType::FileError, "", false, JobFormat::None, false, false, false, false, false, false, ""},
    {TArcType::Unknown, "", false, JobFormat::None, false, false, false, false, false, false, ""},
    {TArcType::ARJ, "Arj", false, JobFormat::None, false, false, true, true, true, true, "ArjSfx.exe"},
    {TArcType::ArjExe, "Arj", true, JobFormat::None, false, true, true, true, true, true, ""},
    {TArcType::ARC, "Arc", false, JobFormat::None, false, false, true, true, true, true, ""},
    {TArcType::ArcExe, "Arc", true, JobFormat::None, false, true, true, true, true, true, ""},
    // A plain BH archive counts as self-extracting too.
    {TArcType::BH, "Bh", false, JobFormat::Bh, true, true, true, true, true, true, "BhSfx.exe", true, false, false},
    {TArcType::BHExe, "Bh", true, JobFormat::None, false, true, true, false, true, false, "", true, false, false},
    {TArcType::CAB, "Cab", false, JobFormat::None, false, false, true, true, false, false, ""},
    {TArcType::GZip, "GZip", false, JobFormat::None, false, false, true, false, true, false, ""},
    {TArcType::HA, "Ha", false, JobFormat::None, false, false, true, true, true, true, ""},
    {TArcType::LHA, "Lha", false, JobFormat::Lha, true, false, true, true, true, true, "LhaSfx.exe"},
    {TArcType::LZH, "Lha", false, JobFormat::Lha, true, false, true, true, true, true, "LhaSfx.exe"},
    {TArcType::LzhExe, "Lha", true, JobFormat::None, false, true, false, false, false, false, ""},
    {TArcType::PAK, "Pak", false, JobFormat::None, false, false, true, true, false, false, ""},
    {TArcType::PakExe, "Pak", true, JobFormat::None, false, true, true, true, false, false, ""},
    {TArcType::RAR, "Rar", false, JobFormat::None, false, false, true, true, false, false, ""},
    {TArcType::RarExe, "Rar", true, JobFormat::None, false, true, true, true, false, false, ""},
    {TArcType::TAR, "Tar", false, JobFormat::None, false, false, true, true, true, true, ""},
    {TArcType::ZIP, "Zip", false, JobFormat::Zip, true, false, true, true, true, true, "ZipSfx.exe"},
    {TArcType::ZipExe, "Zip", true, JobFormat::None, true, true, true, true, true, true, ""},
    {TArcType::Zip250, "Zip", false, JobFormat::Zip, true, false, true, true, true, true, "ZipSfx.exe"},
    {TArcType::Zip250Exe, "Zip", true, JobFormat::None, true, true, true, true, true, true, ""},
    {TArcType::ZOO, "Zoo", false, JobFormat::None, false, false, true, true, true, true, "", false, true},
}};

constexpr bool InTypeOrder()
{
    for (size_t i = 0; i < kRows.size(); ++i)
        if (static_cast<size_t>(kRows[i].type) != i)
            return false;
    return true;
}
static_assert(InTypeOrder(), "one row per type, in the order of TArcType");

}  // namespace

const ArchiveFormatRow& FormatRow(TArcType type)
{
    const auto i = static_cast<size_t>(type);
    return i < kRows.size() ? kRows[i] : kRows[static_cast<size_t>(TArcType::Unknown)];
}

JobFormat JobFormatOrZip(TArcType type)
{
    const JobFormat own = FormatRow(type).jobFormat;
    return own == JobFormat::None ? JobFormat::Zip : own;
}

