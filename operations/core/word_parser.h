#pragma once
// TFParse: splits a text (or a file) into words by three character classes. Callers give it a
// text with SetText and take words with GetNextWord until it returns the empty text.
#include <bitset>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

enum class EDocType { dtAscii, dtHTML };

class TFParse {
public:
    TFParse();
    ~TFParse();
    TFParse(const TFParse&) = delete;
    TFParse& operator=(const TFParse&) = delete;

    int MIN_WORD_LENGTH = 1;
    int MAX_WORD_LENGTH = 20;
    bool CmnWrdsActive = false;
    bool Lower_Case = true;
    bool AutoDetect = false;
    EDocType DocumentType = EDocType::dtAscii;
    std::vector<std::string> MatchPatterns;  // kept only; the parser does not consult it
    std::function<void(const std::string& tag)> OnHTMLTag;

    // The character set texts ("0-9A-Za-z": x-y ranges, anything else itself) rebuild the
    // classes at once; an empty normal set text means the default one.
    void SetNormalCharacters(const std::string& spec);
    void SetSignificantCharacters(const std::string& spec);
    void SetInsignificantChars(const std::string& spec);
    const std::string& GetNormalCharacters() const { return normalSpec_; }
    const std::string& GetSignificantCharacters() const { return significantSpec_; }
    const std::string& GetInsignificantChars() const { return insignificantSpec_; }
    void SetCommonWords(const std::vector<std::string>& words) { commonWords_ = words; }
    const std::vector<std::string>& GetCommonWords() const { return commonWords_; }
    void Loaded();

    void SetText(const std::string& text);
    // Throws std::runtime_error("File <name> could not be found") when the file cannot be opened.
    void SetFileToParse(const std::string& fileName);
    const std::string& GetFileToParse() const { return fileToParse_; }
    std::string GetNextWord();

    using CharSet = std::bitset<256>;
    static CharSet CharSetFromSpec(const std::string& spec);

private:
    struct EndOfText {};
    enum Mark : unsigned char { kPlain, kConsumed, kHandled };

    unsigned char NextChar();
    int PeekChar() const;
    void StepBack();
    void Refill();
    void Release();
    void DetectType();
    void HandleTag();
    void HandleEntity();
    bool IsCommonWord(const std::string& word) const;

    std::string normalSpec_ = "0-9A-Za-z";
    std::string significantSpec_ = "./";
    std::string insignificantSpec_ = ",";
    CharSet normal_, significant_, insignificant_;
    std::vector<std::string> commonWords_;
    std::string fileToParse_;

    std::vector<unsigned char> buffer_;  // the current part of the source, ending in a zero byte
    std::vector<unsigned char> marks_;   // HTML handling per buffer position
    std::size_t valid_ = 0;              // bytes of buffer_ in use
    long long pos_ = -1;                 // position of the last character taken
    long long consumed_ = 0;             // characters taken so far
    long long total_ = 0;                // length of the source
    long long partStart_ = 0;            // offset of buffer_ within a file source
    std::FILE* file_ = nullptr;
    bool exhausted_ = true;
};
