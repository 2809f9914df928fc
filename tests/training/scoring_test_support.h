// Shared helpers of the position-set and scoring tests: a scratch directory
// per test, small text files, and the training log's shown texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "training/training_log.h"

namespace trainingtest {

inline std::filesystem::path scratchDirectory(const std::string& prefix) {
    const char* base = std::getenv("TEST_TMPDIR");
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = prefix + "-" + info->test_suite_name() + "-" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> readLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every text shown through the log display while it lives; the log starts empty.
class ShownTexts {
public:
    ShownTexts() {
        logClear();
        setTrainingLogDisplay([this](const std::string& text) { shown.push_back(text); });
    }
    ~ShownTexts() { setTrainingLogDisplay({}); }
    bool anyContains(const std::string& part) const {
        for (const std::string& s : shown)
            if (s.find(part) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> shown;
};

}  // namespace trainingtest
