#pragma once
#include <QString>
#include <QVariant>
#include <vector>

// The settings key that Parcelon and Parcelpeek share: HKEY_USERS "\.Default\Software\Parcelon",
// one subkey per group of settings.
inline const QString kSettingsKey = "\\.Default\\Software\\Parcelon";
// The association prompt's state (HKEY_CURRENT_USER): Default and Ask.
inline const QString kAssociationKey = "Parcelon\\Shell\\open";
// Recent archives (HKEY_CURRENT_USER, section "MRU Items").
inline const QString kRecentKey = "\\Software\\Parcelon";

// One first-run default: a string (QString) or an integer (int); Booleans are integers 0/1.
struct SettingDefault {
  const char* subkey;
  const char* name;
  QVariant value;
};

// Every first-run default, subkey after subkey in the order they are written.
const std::vector<SettingDefault>& FirstRunDefaults();

// Writes the first-run defaults unless the Run subkey exists (which marks a completed first
// run); answers whether they were written.
bool WriteFirstRunDefaults();

// The full path of a subkey of the settings key.
inline QString SettingsSubkey(const QString& subkey) { return kSettingsKey + "\\" + subkey; }
