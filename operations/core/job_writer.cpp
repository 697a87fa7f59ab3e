/*
 * Helpers the job writers and the controller share: filter texts split into words, lower-casing,
 * the date filter as an age in days, and a folder scan per mask with an extension exclude.
 * ScanForJob sets the TFileScan's folder, recursion and age once, then runs it once per mask and
 * clears it between masks.
 */
#include "operations/core/job_writer.h"
#include "platform/core/raw_path.h"

#include <QDate>

#include <algorithm>

#include "engine/core/shared_routines.h"
#include "operations/core/word_parser.h"
#include "operations/core/xb_compat.h"
#include "operations/core/xb_string.h"
#include "platform/core/file_scan.h"

std::vector<std::string> JobWords(TFParse& parser, const std::string& text)
{
    std::vector<std::string> words;
    parser.SetText(text);
    bool first = true;
    for (std::string w = parser.GetNextWord(); !w.empty(); w = parser.GetNextWord()) {
        // Only a leading "*.*" is dropped: "*.* *.txt" gives {"*.txt"}, while "*.txt *.*" keeps
        // both words.
        if (!(first && w == "*.*"))
            words.push_back(w);
        first = false;
    }
    return words;
}

std::vector<std::string> UpperJobWords(TFParse& parser, const std::string& text)
{
    std::vector<std::string> words = JobWords(parser, text);
    for (std::string& w : words)
        w = Upper(w);
    return words;
}

std::string LowerText(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string LowerExtension(const std::string& path)
{
    const std::string name = engine::ExtractFileName(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : LowerText(name.substr(dot));
}

bool ContainsText(const std::string& text, const std::string& search)
{
    return !search.empty() && text.find(search) != std::string::npos;
}

int JobFileAge(const TJobDescription& job)
{
    // DateFilterActive guards the dereference. A date ten days before today gives 10, and the
    // LessOrEqual comparison then keeps files at most ten days old.
    return job.DateFilterActive() ? static_cast<int>(StrToDate(job.ModifiedSince)->daysTo(QDate::currentDate())) : -1;
}

std::vector<std::string> ScanForJob(platform::TFileScan& scan, const std::string& folder, bool recurse, int fileAge,
                                    const std::vector<std::string>& masks, const std::string& exclude)
{
    scan.Directory = QString::fromStdString(folder);
    scan.IncSubDir = recurse;
    scan.FileAge = fileAge;
    scan.FileAgeComp = platform::TFileScan::AgeComp::LessOrEqual;
    // The exclude test looks for the file's extension inside the whole exclude text: with "*.BAK"
    // a file "x.bak" gives ".bak", which is found; a file without an extension gives "", which is
    // never found.
    const std::string lowerExclude = LowerText(exclude);
    std::vector<std::string> found;
    for (const std::string& mask : masks.empty() ? std::vector<std::string>{"*.*"} : masks) {
        scan.FileSpecs = QString::fromStdString(mask);
        scan.Execute();
        for (const QString& f : scan.Files())
            if (!ContainsText(lowerExclude, LowerExtension(platform::PathStdString(f))))
                found.push_back(platform::PathStdString(f));
        // Cleared so that the next mask's Files() holds only that mask's hits.
        scan.Clear();
    }
    return found;
}
