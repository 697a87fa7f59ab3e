#pragma once
// The history of target folders that the Extract and New archive dialogs share: the settings key
// "\.Default\Software\Parcelon\Lastpath" (HKEY_USERS) with the values "P00" to "P06", the most
// recent first, no folder twice.
#include <QString>
#include <QStringList>

inline constexpr int kTargetHistorySize = 7;

// The non-empty values "P00" to "P06" in order, each folder once.
QStringList ReadTargetHistory();

// Puts a folder at the top of the history (moving it there when it is further down), keeps seven
// and writes them back as "P00" to "P06" ("" for unused places); any other value of the key
// ("P07", "P010" ...) is removed. An empty folder leaves the folders as they are.
void PutTargetFirst(const QString& folder);

// The folders of `recent`, the first the most recent, put at the top of the history at once, as
// putting each first from the last to the first would; empty texts are passed over.
void PutTargetsFirst(const QStringList& recent);
