#pragma once
#include <string>
#include <vector>

// One function per arcprobe command; each returns the process exit status.
int CmdDetect(const std::vector<std::string>& args);
int CmdList(const std::vector<std::string>& args);
int CmdExtract(const std::vector<std::string>& args);
int CmdTest(const std::vector<std::string>& args);
