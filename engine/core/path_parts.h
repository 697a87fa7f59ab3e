#pragma once
// Splitting paths into folder, name and extension, in one place. Paths on disk separate with
// "/" only; names stored in archives with "\" or "/" (ExtractFilePath and ExtractFileName in
// shared_routines.h), and may begin with a drive ("C:").
#include <string>
#include <string_view>

namespace engine {

// The folder part of a path on disk with its trailing "/" ("" when there is none), and the
// name part after it.
std::string FolderOf(std::string_view path);
std::string NameOf(std::string_view path);

// The name part of a stored name: after its last "\", "/" or ":" (a drive or a folder).
std::string StoredNamePart(std::string_view stored);

// The path up to, not including, the last "." of its name part; the whole path when the name
// part has none. The folder part is never cut.
std::string WithoutExtension(std::string_view path);

}  // namespace engine
