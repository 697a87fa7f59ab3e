#pragma once
// Whether an archive may be written where it lies. Every writer replaces an archive by writing
// a new file beside it and renaming it over the old one, which the folder's permissions allow
// even when the archive's own do not; so a write needs both the archive (when it exists) and
// its folder to be writable by the user. The write commands ask before they start, so that a
// read-only archive is reported and left exactly as it was.
#include <string>

class QWidget;

// True when `archive` (existing or to be created) can be written and replaced by this user.
bool ArchiveWritable(const std::string& archive);

// False after showing "<archive>" and "File is read-only" (caption "Parcelon", error icon) when
// the archive cannot be written; true when it can.
bool CheckArchiveWritable(QWidget* owner, const std::string& archive);
