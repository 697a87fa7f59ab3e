#pragma once
// The archive comment layout of a ZIP archive: an optional "{", a web address and "}", then the
// comment text. Both programs split a stored comment into the comment dialog's two fields and
// join them again after OK. Comments whose lines were once run together read as one line; the
// lines written now keep their line breaks.
#include <string>
#include <vector>

// The most a ZIP archive comment holds, in bytes (its length field has 16 bits).
inline constexpr std::size_t kArchiveCommentLimit = 65535;

struct ArchiveCommentParts {
    std::string Url;
    std::string Text;
};

// A comment that begins with "{" and has a "}" gives the address between them and the text
// after the "}"; any other comment (also "{" without "}") is all text.
ArchiveCommentParts SplitArchiveComment(const std::string& comment);

// "{" + url + "}" when url is not empty, then the lines with `lineBreak` between them; cut to
// the limit.
std::string ComposeArchiveComment(const std::string& url, const std::vector<std::string>& lines,
                                  const std::string& lineBreak = "\r\n");

// At most `limit` bytes, cut before a UTF-8 character that would not fit whole.
std::string CutOnCharacter(const std::string& text, std::size_t limit);

class QWidget;
class TForm4;

// The comment command of both programs: the comment of the ZIP archive `archive` is read, split
// into the dialog's fields and shown; unless the dialog ends with Cancel, the fields are joined
// and written back when they changed. The dialog's caption carries the archive's file name
// while it is shown. A comment that cannot be read is reported and the dialog not shown; a
// change to an archive that cannot be written is reported and not written. True when a comment
// was written.
bool EditArchiveComment(TForm4& form, const std::string& archive);
