#pragma once
// The names Parcelpeek chooses for the archives it makes from its command line.
#include <string>

namespace Peekwindow {

// Temporary archives beside the files given: "Temporary Zip File.LZH", then
// "Temporary Zip File(2).LZH" ... (the viewer names all three formats after the ZIP one).
std::string ViewerTemporaryName(const std::string& folder, const std::string& format);

// An archive named after a folder, placed in `place` (the folder itself, or the home folder for
// a volume's root): "<place>/<name>.ZIP", then "<name> (2).ZIP" ... (".LZH", ".BH" by format).
std::string FolderArchiveName(const std::string& place, const std::string& name, const std::string& format);

}  // namespace Peekwindow
