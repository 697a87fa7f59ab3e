#include "operations/core/word_parser_configs.h"

#include "operations/core/word_parser.h"

namespace {
void Configure(TFParse& parser, const char* normal, const char* significant, const char* insignificant,
               bool lowerCase)
{
    parser.MAX_WORD_LENGTH = 255;
    parser.CmnWrdsActive = false;
    parser.Lower_Case = lowerCase;
    parser.SetNormalCharacters(normal);
    parser.SetSignificantCharacters(significant);
    parser.SetInsignificantChars(insignificant);
}
}  // namespace

void ConfigureForListing(TFParse& parser) { Configure(parser, "0-9A-Za-z*?", "./*:\\", ",;", true); }
void ConfigureForJobs(TFParse& parser) { Configure(parser, "0-9A-Za-z*?-~-", "./*:\\~", ",;", true); }
// Names keep their spelling (a typed Report.TXT is found on a case-sensitive disk), and the
// bytes of UTF-8 letters belong to words.
void ConfigureForConsole(TFParse& parser)
{
    Configure(parser, "0-9A-Za-z\x80-\xff----*-?-:-\\-&-<->-_-", "./*?:\\&><_", ",", false);
}
void ConfigureForCommentAddress(TFParse& parser) { Configure(parser, "0-9A-Za-z*?:/_", "./:\\_~", ",", false); }
