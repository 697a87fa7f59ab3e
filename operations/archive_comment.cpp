/*
 * Splits and joins archive comments stored as an optional "{address}" prefix followed by free
 * text. The joined comment is cut to kArchiveCommentLimit bytes without breaking a UTF-8
 * character.
 */
#include "operations/archive_comment.h"

ArchiveCommentParts SplitArchiveComment(const std::string& comment)
{
    if (!comment.empty() && comment.front() == '{') {
        // Only the first '}' ends the address. A comment that opens with "{" but has no '}' stays
        // whole as text.
        const auto close = comment.find('}');
        if (close != std::string::npos)
            return {comment.substr(1, close - 1), comment.substr(close + 1)};
    }
    return {std::string(), comment};
}

std::string CutOnCharacter(const std::string& text, std::size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[limit] is the first byte dropped; when it is a continuation byte, the cut steps back to
    // its character's lead byte.
    std::size_t end = limit;
    // Step back over continuation bytes to the start of the character cut in two.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string ComposeArchiveComment(const std::string& url, const std::vector<std::string>& lines)
{
    std::string comment;
    if (!url.empty())
        comment = "{" + url + "}";
    for (const std::string& line : lines)
        comment += line;
    return CutOnCharacter(comment, kArchiveCommentLimit);
}

