#pragma once
#include <QString>

// The settings key that holds the explorer's window and view state.
inline const QString kExplorerKey = "\\.Default\\Software\\Parcelon\\Explorer";
