#pragma once
// The web browser settings the programs read. On Linux both "browsers" are the user's desktop:
// the download folder is the XDG download folder; a browser's start page cannot be read or set
// from outside the browser, so the start-page readers give the empty text and the writers do
// nothing (addresses are opened with the launcher instead).
#include <string>

std::string IEDownloadFolder();
std::string NetscapeDownloadFolder();
std::string IEStartPage();
std::string NetscapeHomePage();
void SetIEStartPage(const std::string& page);
void SetNetscapeHomePage(const std::string& page);
