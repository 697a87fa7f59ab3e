/*
 * Holds the table of first-run settings and writes it into the shared settings store under
 * HKEY_USERS when no first run has been completed yet. Each entry names a subkey below the
 * settings key, a value name and a QVariant whose type decides between an integer and a string
 * write. All writes run inside one settings Batch, so the whole table reaches the file in a single
 * locked save.
 */
#include "platform/core/settings_key.h"

#include "platform/core/settings_file.h"
#include "platform/core/settings_store.h"

using platform::TRegistry;

const std::vector<SettingDefault>& FirstRunDefaults() {
  static const std::vector<SettingDefault> table = {
      {"Format", "Default", QString("Zip")},
      {"Command", "HLeft", QString()},
      {"Command", "HTop", QString()},
      {"Command", "HHeight", QString()},
      {"Display", "Display", QString()},
      {"Download", "Path", QString()},
      {"Extract", "Path", QString()},
      {"Extract", "Clear", 0},
      {"Explorer", "HLeft", QString()},
      {"Explorer", "HTop", QString()},
      {"Explorer", "HHeight", QString()},
      {"Explorer", "ShowDir", 1},
      {"Folder", "Open", 0},
      {"Folder", "Path", QString()},
      {"Lastpath", "P00", QString()},
      {"Lastpath", "P01", QString()},
      {"Lastpath", "P02", QString()},
      {"Lastpath", "P03", QString()},
      {"Lastpath", "P04", QString()},
      {"Lastpath", "P05", QString()},
      {"Lastpath", "P06", QString()},
      {"Run", "Auto", QString("Yes")},
      {"Standard", "Compression", 6},
      {"Standard", "IncludeDirectoryEntries", 0},
      {"Standard", "IncludeHiddenFiles", 0},
      {"Standard", "Keep", 1},
      {"Standard", "Recurse", 1},
      {"Standard", "UsePaths", 1},
      {"Standard", "Exclude", QString()},
      {"Time\\EveryDay", "Time", QString("05:00")},
      {"Time\\EveryDay", "AmPm", QString("pm")},
      {"Time\\EveryWeek", "Day", 5},
      {"Time\\TwiceADay", "Time1", QString("09:00")},
      {"Time\\TwiceADay", "Time2", QString("05:00")},
      {"Tip", "Mode", QString("Yes")},
      {"Upload", "Path", QString()},
      {"Encoding", "Format", QString("UUencode")},
      {"Encoding", "Maxsize", 0},
  };
  return table;
}

bool WriteFirstRunDefaults() {
  TRegistry reg(platform::HKEY_USERS);
  // The table itself writes Run\Auto, so once one pass has completed, every later call stops here
  // and answers false.
  if (reg.KeyExists(SettingsSubkey("Run"))) return false;
  // Declared before the loop so every OpenKey and Write below joins this batch; the save happens
  // when it is destroyed at the return.
  platform::settings::Batch batch;  // one save for the whole table
  for (const SettingDefault& d : FirstRunDefaults()) {
    // SettingsSubkey paths start with "\", so Resolve starts at the root whatever key was open
    // before; canCreate makes nested subkeys such as "Time\EveryDay" in one call.
    reg.OpenKey(SettingsSubkey(d.subkey), true);
    // Only Int entries become integers; every other entry, including the null QString() ones, is
    // written as a string, so those become empty string values.
    if (d.value.typeId() == QMetaType::Int) reg.WriteInteger(d.name, d.value.toInt());
    else reg.WriteString(d.name, d.value.toString());
  }
  return true;
}
