#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Wildcard match of two file names ("*", "?", "*.*" also matching names without extension).
bool MatchFileSpec(std::string_view a, std::string_view b);
// Steps taken by this thread's MatchFileSpec walks so far (characters compared, positions
// tried after a star): the measure of its cost that complexity tests compare with a x b.
uint64_t MatchFileSpecSteps();

// Stored names use "\" or "/"; on disk we use "/". ConvertSlashes turns every "\" into "/".
std::string ConvertSlashes(std::string_view text);
// Appends "/" to a non-empty path that does not end in one.
std::string AddBackslash(std::string_view path);
// Folder part of a path including its trailing separator ("" when there is none).
std::string ExtractFilePath(std::string_view path);
// Name part of a path (after the last "/" or "\").
std::string ExtractFileName(std::string_view path);

// Value of the octal digits in text, read left to right; other characters are skipped.
int64_t OctalToInt(std::string_view text);
uint32_t SwapWords(uint32_t v);

// Next ARJ volume name (SET.ARJ, SET.A01 ... SET.A99, SET.100 ... SET.999); empty past 999.
// number is the current volume number as text and is advanced.
std::string NextVolumeName(std::string_view archiveName, std::string& number);

// Header fields of 32 bits hold sizes and offsets below this.
inline constexpr uint64_t kFourGiB = uint64_t{1} << 32;

// The text before the first NUL (all of it when there is none).
std::string UpToZero(const std::string& s);

// True when path names a folder (following links).
bool IsFolder(const std::string& path);

// True when something of that name exists (file or folder).
bool FileExistsByFind(const std::string& name);

// Looks a file up in a folder: the exact name first, then a case-insensitive match.
// Names with separators or ".." are refused (empty result).
std::string FindFileCaseInsensitive(const std::string& folder, const std::string& name);

// Overwrites a secret (a password) in place before it is released.
void WipeSecret(std::string& s);

// Space saved in percent for a listing row: 100 - packed * 100 / unpacked rounded to the nearest
// integer (halves to even), at least 1; 0 when either size is 0 or nothing was saved.
uint8_t SavedPercent(int64_t packed, int64_t unpacked);

// Percent bookkeeping for progress events; true when the caller should report `last`.
bool ProgressStep(bool force, uint8_t step, uint8_t& last, int64_t total, int64_t done);

}  // namespace engine
