#pragma once
// Icons by their freedesktop names: the desktop's theme first; without one, Qt's own standard
// pictures where one fits, else the pictures bundled with the program.
#include <QIcon>

QIcon ThemeIcon(const char* name);
