#pragma once
// The reversible scramble that definition files keep a job's password in. It hides the text
// from a casual glance only and is no protection: files that hold it are made private (0600).
#include <string>

std::string ScramblePassword(const std::string& password);
std::string UnscramblePassword(const std::string& scrambled);
// Owner read and write only; false when the mode cannot be set.
bool MakeFilePrivate(const std::string& path);
