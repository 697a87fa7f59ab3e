#pragma once
// xBase-style text routines. Texts are byte strings; positions count from 1 and 0 means
// "not found". Comparisons are exact (byte by byte) unless a routine says otherwise.
#include <string>
#include <string_view>

class TIntegerList;

int At(std::string_view sub, std::string_view s);
int RAt(std::string_view sub, std::string_view s);
std::string SubStr(std::string_view s, int start, int count);
int StrOccurrences(std::string_view sub, std::string_view s, TIntegerList& list);
// Replaces `count` occurrences of search from occurrence number `start` (both counted from 1;
// start <= 0 means the first, count < 0 means all). Gives the empty text on a failure.
std::string StrTran(std::string_view s, std::string_view search, std::string_view replace,
                    int start = -1, int count = -1);
int Min(int a, int b);
std::string Upper(std::string_view s);

std::string AllTrim(std::string_view s);
std::string LTrim(std::string_view s);
std::string RTrim(std::string_view s);
int FirstNotIn(std::string_view set, std::string_view s, int from);
int LastNotIn(std::string_view set, std::string_view s, int from);
char LowerChar(char c);
std::string Proper(std::string_view s);
// Proper for a name written wholly in capitals (a DOS name: "README.TXT" shows as
// "Readme.txt"); a name with any lower-case letter is shown as stored.
std::string ProperIfCapitals(std::string_view s);
