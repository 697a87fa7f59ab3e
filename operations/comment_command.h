#pragma once
// The comment command that both programs offer on an open ZIP archive.
#include <string>

class QWidget;
class TZipper;

// Reads the archive's comment through the job controller (a read error is shown and nothing is
// written), shows it in the comment dialog split into address and text, and after OK writes the
// joined comment back, but only when the dialog's address or text was changed: an unchanged OK
// leaves the archive byte for byte as it was, with other tools' line breaks. Answers whether a
// comment was written.
bool EditArchiveComment(QWidget* owner, TZipper& zipper, const std::string& archive);
