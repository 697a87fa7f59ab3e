#pragma once
// Shared by the explorer's write commands.
#include <QString>

#include <optional>

class QWidget;
class TUnzipper;

// The job's format by the kind of the open archive ("Zip", "Lha" or "Bh"); false, with the
// format left alone, for an archive of another kind.
bool SetJobFormatByKind(const TUnzipper& lister);

// True when the folder is the root of a drive of the drive map (the mount table given).
bool IsDriveRootFolder(const QString& folder, const QString& mountTable);

// The explorer's filter prompt for the New archive dialog: the mask, or nothing when cancelled.
std::optional<QString> AskFilterMask(QWidget* owner, const QString& current);
