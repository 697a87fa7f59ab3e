#pragma once
#include <string>
#include <vector>

// One function per arcprobe command; each returns the process exit status.
int CmdDetect(const std::vector<std::string>& args);
int CmdList(const std::vector<std::string>& args);
int CmdExtract(const std::vector<std::string>& args);
int CmdTest(const std::vector<std::string>& args);
// The self-extractor converter.
int CmdUnsfx(const std::vector<std::string>& args);
// The LHA writer's test driver.
int CmdLhaAdd(const std::vector<std::string>& args);
int CmdLhaDelete(const std::vector<std::string>& args);
int CmdLhaVerify(const std::vector<std::string>& args);
// The BH writer's test driver.
int CmdBhAdd(const std::vector<std::string>& args);
int CmdBhDelete(const std::vector<std::string>& args);
