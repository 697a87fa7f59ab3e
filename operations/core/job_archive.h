#pragma once
// Where a job's archive really lies, and whether a job may write what bears its name.
#include <string>

// The path with its folder as the kernel resolves it (links and ".." followed) and its own file
// name kept, so that a check of the folder and the write that follows mean the same file; empty
// when the folder cannot be resolved or the name names no file ("", ".", "..").
std::string ResolvedArchivePath(const std::string& path);

// An existing, non-empty archive that the writer of `format` ("Zip", "Lha", "Bh") takes (an
// LHA archive may be its end mark alone).
bool IsArchiveOfFormat(const std::string& path, const std::string& format);

// An LHA archive holding nothing but its end mark (one zero byte), as one whose last entry was
// deleted by an older run.
bool IsLhaEndMarkOnly(const std::string& path);

// 0 when a job of `format` may write `path`: nothing of that name exists,
// an empty file, or an archive that format's writer takes. Otherwise the engine message id of
// the refusal: a folder (IsDirectory), anything else (InvalidArchive) — a FIFO, a device, a
// dangling link, a text file, an archive of another kind. No file is opened before it is known
// to be a regular one.
int RefusedAsArchive(const std::string& path, const std::string& format);
