#pragma once
// The host form's thirteen system hot keys: their combinations, in the order that gives each its
// Index, and the host's dispatch (TForm1::SysHotKey1HotKey in host_hot_keys.cpp).
#include "platform/desktop/sys_hot_key.h"

enum THotKeyIndex {
  hkShowExplorer = 0,  // Alt+Shift+Z
  hkExit = 1,          // Alt+X
  hkCommandLine = 2,   // Ctrl+Alt+K
  hkLastDownload = 3,  // Ctrl+Alt+V
  hkNewArchive = 4,    // Alt+N
  hkHideExplorer = 5,  // Ctrl+Alt+X
  hkRecent1 = 6,       // Alt+1 ... Alt+7
  hkRecent7 = 12,
};

// Adds the thirteen combinations, in the order of their Index.
void RegisterHotKeys(platform::TSysHotKey& component);

class TForm1;
// The host's new-archive dialog (Alt+N): mode 1, modal; an archive it creates is opened in the
// explorer.
void ShowNewArchiveDialog(TForm1& host);
