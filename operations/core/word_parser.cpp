/*
 * Splits a given text or a file into words, using three character classes rebuilt by Loaded. The
 * source sits in buffer_, always ending in a zero byte after its last character. A file is read in
 * parts of at most kFileBuffer bytes, with Refill replacing the buffer. NextChar walks the buffer
 * and throws EndOfText past the end; GetNextWord catches it, calls Release, and returns the empty
 * text. In HTML mode, marks_ runs parallel to buffer_: HandleTag marks tags consumed and reports
 * them, and HandleEntity rewrites an entity's '&' in place.
 */
#include "operations/core/word_parser.h"

#include <algorithm>
#include <stdexcept>
#include <strings.h>

namespace {
// A file of total_ bytes gets a buffer of min(total_ + 1, 500000) bytes. A 10-byte file gets 11
// bytes, leaving room for the trailing zero.
constexpr std::size_t kFileBuffer = 500000;
// Characters past 255 are still read and still end or continue the word, but they are dropped
// before MAX_WORD_LENGTH is applied.
constexpr std::size_t kWordCap = 255;

// ASCII letters only; bytes above 127 pass unchanged, whatever the locale.
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
}  // namespace

// Builds the classes from the default specs. exhausted_ starts true, so GetNextWord gives the
// empty text until SetText or SetFileToParse is called.
TFParse::TFParse() { Loaded(); }

TFParse::~TFParse() { Release(); }

// For "0-9A-Za-z", i = 0 sees '0', '-', '9', sets 48..57 and jumps to 'A'. A '-' in one of the
// last two positions is a member itself. A range whose start is above its end adds nothing.
TFParse::CharSet TFParse::CharSetFromSpec(const std::string& spec)
{
    CharSet set;
    const std::size_t n = spec.size();
    for (std::size_t i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(spec[i]);
        // A range needs both its ends, so none starts at one of the last two positions.
        if (i + 2 < n && spec[i + 1] == '-') {
            const auto last = static_cast<unsigned char>(spec[i + 2]);
            for (unsigned v = c; v <= last; ++v)
                set.set(v);
            i += 2;
        } else {
            set.set(c);
        }
    }
    return set;
}

void TFParse::SetNormalCharacters(const std::string& spec)
{
    normalSpec_ = spec;
    Loaded();
}

void TFParse::SetSignificantCharacters(const std::string& spec)
{
    significantSpec_ = spec;
    Loaded();
}

void TFParse::SetInsignificantChars(const std::string& spec)
{
    insignificantSpec_ = spec;
    Loaded();
}

// Any one spec change rebuilds all three sets. An empty normal spec is put back to the default.
void TFParse::Loaded()
{
    if (normalSpec_.empty())
        normalSpec_ = "0-9A-Za-z";
    normal_ = CharSetFromSpec(normalSpec_);
    significant_ = CharSetFromSpec(significantSpec_);
    insignificant_ = CharSetFromSpec(insignificantSpec_);
}

// Leaves exhausted_ set, so the next GetNextWord returns the empty text at once. pos_ and total_
// are reset by the next source.
void TFParse::Release()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    buffer_.clear();
    marks_.clear();
    valid_ = 0;
    exhausted_ = true;
}

// valid_ counts the appended zero. For "ab", NextChar returns 'a', 'b', then 0, and the 0 ends the
// word. The following call finds no file and throws EndOfText.
void TFParse::SetText(const std::string& text)
{
    Release();
    fileToParse_.clear();
    buffer_.assign(text.begin(), text.end());
    buffer_.push_back(0);
    marks_.assign(buffer_.size(), kPlain);
    valid_ = buffer_.size();
    total_ = static_cast<long long>(text.size());
    pos_ = -1;
    consumed_ = 0;
    partStart_ = 0;
    exhausted_ = false;
    if (AutoDetect)
        DetectType();
}

void TFParse::SetFileToParse(const std::string& fileName)
{
    Release();
    fileToParse_ = fileName;
    file_ = std::fopen(fileName.c_str(), "rb");
    if (!file_)
        throw std::runtime_error("File " + fileName + " could not be found");
    std::fseek(file_, 0, SEEK_END);
    // ftell gives -1 on failure; the clamp turns that into an empty source.
    total_ = std::max(0L, std::ftell(file_));
    std::fseek(file_, 0, SEEK_SET);
    buffer_.assign(std::min(static_cast<std::size_t>(total_) + 1, kFileBuffer), 0);
    partStart_ = 0;
    pos_ = -1;
    consumed_ = 0;
    exhausted_ = false;
    Refill();
    partStart_ = 0;
    if (AutoDetect)
        DetectType();
}

// Reads the next part of a file source into the buffer; after the file's last byte a zero byte
// follows, as it does after a given text.
void TFParse::Refill()
{
    const std::size_t got = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    valid_ = got;
    // Only the part that reaches the end of the file gets the zero. For a 500000-byte file the
    // buffer is full, so it grows by one byte and valid_ becomes 500001.
    if (partStart_ + static_cast<long long>(got) >= total_) {
        if (valid_ == buffer_.size())
            buffer_.push_back(0);
        buffer_[valid_++] = 0;
    }
    // Marks are reset per part, so tag and entity marks never carry into the next part.
    marks_.assign(valid_, kPlain);
    pos_ = -1;
}

// Only the last four characters are compared, so "x.htm" counts as HTML by name while "x.html"
// falls through to the content test. The content test needs both a '<' and "html" within the first
// 50 bytes.
void TFParse::DetectType()
{
    bool html = false;
    if (!fileToParse_.empty()) {
        const std::string ext = ".htm";
        std::string tail = fileToParse_.size() >= ext.size() ? fileToParse_.substr(fileToParse_.size() - ext.size()) : "";
        std::transform(tail.begin(), tail.end(), tail.begin(), AsciiLower);
        html = tail == ext;
    }
    if (!html) {
        std::string head(buffer_.begin(), buffer_.begin() + static_cast<long>(std::min<std::size_t>(50, valid_)));
        std::transform(head.begin(), head.end(), head.begin(), AsciiLower);
        html = head.find('<') != std::string::npos && head.find("html") != std::string::npos;
    }
    DocumentType = html ? EDocType::dtHTML : EDocType::dtAscii;
}

// consumed_ counts across parts. For a 3-byte file, the calls return a, b, c, 0 with consumed_ at
// 1..4. On the fifth call consumed_ is 5, above total_ of 3, so it throws.
unsigned char TFParse::NextChar()
{
    ++pos_;
    ++consumed_;
    if (static_cast<std::size_t>(pos_) < valid_)
        return buffer_[static_cast<std::size_t>(pos_)];
    if (!file_ || consumed_ > total_)
        throw EndOfText{};
    partStart_ += static_cast<long long>(valid_);
    Refill();
    pos_ = 0;
    return buffer_[0];
}

// Gives -1 at the end of the source. At a part boundary it reads one byte straight from the file
// and seeks back, so the next Refill still starts at that byte.
int TFParse::PeekChar() const
{
    const auto next = static_cast<std::size_t>(pos_ + 1);
    if (next < valid_)
        return buffer_[next];
    if (!file_ || consumed_ >= total_)
        return -1;
    // The next character lies in the next part of the file.
    const long here = std::ftell(file_);
    const int c = std::fgetc(file_);
    std::fseek(file_, here, SEEK_SET);
    return c;
}

void TFParse::StepBack()
{
    --pos_;
    --consumed_;
}

// The '>' is included in the tag. If no '>' appears before the zero or the end of the part, the
// tag runs to the byte before. The zero stays unmarked, so it still ends a word. Bytes below 32
// are marked but left out of the reported text.
void TFParse::HandleTag()
{
    // From '<' to the next '>' within this part of the source.
    const auto start = static_cast<std::size_t>(pos_);
    std::size_t end = start;
    while (end < valid_ && buffer_[end] != '>' && buffer_[end] != 0)
        ++end;
    const std::size_t last = end < valid_ && buffer_[end] == '>' ? end : end - 1;
    std::string tag;
    for (std::size_t i = start; i <= last; ++i) {
        marks_[i] = kConsumed;
        if (buffer_[i] >= 32)
            tag += static_cast<char>(buffer_[i]);
    }
    if (OnHTMLTag)
        OnHTMLTag(tag);
}

// The name ends at a space, ';' or '<', with at most 10 characters, or 4 digits after '#'. For
// "&amp;", the '&' becomes '&' and "amp;" is marked consumed. For "&#65 ", it becomes 'A' and the
// space is left to be read. An unknown name becomes a space.
void TFParse::HandleEntity()
{
    const auto at = static_cast<std::size_t>(pos_);
    marks_[at] = kHandled;  // left unchanged unless a complete entity follows
    std::size_t i = at + 1;
    std::string name;
    bool numeric = false;
    if (i < valid_ && buffer_[i] == '#') {
        numeric = true;
        ++i;
    }
    const std::size_t limit = numeric ? 4 : 10;
    while (i < valid_ && name.size() < limit && buffer_[i] != ' ' && buffer_[i] != ';' && buffer_[i] != '<'
           && buffer_[i] != 0) {
        name += static_cast<char>(buffer_[i]);
        ++i;
    }
    // An incomplete entity leaves the '&' as it was. Its kHandled mark makes it read as an
    // ordinary character rather than a new entity.
    if (name.empty() || i >= valid_ || (buffer_[i] != ' ' && buffer_[i] != ';' && buffer_[i] != '<'))
        return;
    unsigned char value = ' ';
    if (numeric) {
        if (!std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return;
        value = static_cast<unsigned char>(std::stoi(name));
    } else {
        std::transform(name.begin(), name.end(), name.begin(), AsciiLower);
        if (name == "amp") value = '&';
        else if (name == "gt") value = '>';
        else if (name == "lt") value = '<';
        else if (name == "quot") value = '"';
        else if (name == "nbsp") value = 160;
        else if (name == "copy") value = 169;
        else if (name == "reg") value = 174;
    }
    buffer_[at] = value;
    const std::size_t through = buffer_[i] == ';' ? i : i - 1;
    for (std::size_t k = at + 1; k <= through; ++k)
        marks_[k] = kConsumed;
}

// Case-insensitive, by a linear scan of the list.
bool TFParse::IsCommonWord(const std::string& word) const
{
    return std::any_of(commonWords_.begin(), commonWords_.end(),
                       [&](const std::string& w) { return strcasecmp(w.c_str(), word.c_str()) == 0; });
}

// Insignificant bytes are skipped without ending a word, so "1,000" gives "1000". A significant
// byte joins only when a normal byte follows: "a.b" is one word, while the '.' in "end." ends
// "end". Any other byte ends the word, and empty words are dropped by the length test.
std::string TFParse::GetNextWord()
{
    if (exhausted_)
        return {};
    try {
        while (true) {
            std::string word;
            while (true) {
                const unsigned char c = NextChar();
                const auto at = static_cast<std::size_t>(pos_);
                const unsigned char mark = at < marks_.size() ? marks_[at] : static_cast<unsigned char>(kPlain);
                if (mark == kConsumed || insignificant_.test(c))
                    continue;
                // A '<' or '&' met mid-word ends the word and is stepped back over. The next call
                // then reads it as the start of a tag or entity.
                if (DocumentType == EDocType::dtHTML && mark == kPlain && (c == '<' || c == '&')) {
                    if (!word.empty()) {
                        StepBack();
                        break;
                    }
                    if (c == '<') {
                        HandleTag();
                        continue;
                    }
                    HandleEntity();
                    // Stepping back makes the rewritten byte, now marked kHandled, go through the
                    // character classes on the next read.
                    StepBack();  // read the entity's character through the classes
                    continue;
                }
                bool keep = normal_.test(c);
                if (!keep && significant_.test(c)) {
                    const int next = PeekChar();
                    keep = next >= 0 && normal_.test(static_cast<unsigned char>(next));
                }
                if (!keep)
                    break;
                if (word.size() < kWordCap)
                    word += static_cast<char>(c);
            }
            // Too-short words are dropped and reading goes on. The common-word test sees the word
            // after lower-casing and cutting.
            if (static_cast<int>(word.size()) < MIN_WORD_LENGTH)
                continue;
            if (Lower_Case)
                std::transform(word.begin(), word.end(), word.begin(), AsciiLower);
            if (MAX_WORD_LENGTH >= 0 && word.size() > static_cast<std::size_t>(MAX_WORD_LENGTH))
                word.resize(static_cast<std::size_t>(MAX_WORD_LENGTH));
            if (CmnWrdsActive && IsCommonWord(word))
                continue;
            return word;
        }
    } catch (const EndOfText&) {
        // A source given by SetText, and the last part of a file, always end in a zero, and that
        // zero has already ended the last word before this is reached.
        Release();
        return {};
    }
}
