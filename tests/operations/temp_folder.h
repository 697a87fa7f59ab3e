#pragma once
// The shared temporary folder of the tests, with its path as text and a one-line file writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/builders/file_bytes.h"
#include "tests/builders/temp_folder.h"

class TempFolder {
public:
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes = "x") const
    {
        const std::string file = *this / name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

private:
    test_support::TempFolder folder_{"parcelon-ops"};
    std::string path_ = folder_.path().string();
};

inline std::string ReadFile(const std::string& path) { return test_support::ReadText(path); }
