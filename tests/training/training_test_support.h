// Shared set-up of the workbench tests: a scratch directory per test, small
// files written into it, and the sample game files of the test data.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "search/search_fixture.h"
#include "training/training_log.h"

namespace training_test {

namespace fs = std::filesystem;

inline std::string sampleGames(const std::string& name) { return std::string(VELKIN_TESTDATA) + "/games/" + name; }

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        initSearchOnce();
        const char* base = std::getenv("TEST_TMPDIR");
        dir = fs::absolute(fs::path(base ? base : "/tmp") /
                           ("training-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const std::string& name, const std::string& text) {
        fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    fs::path dir;
};

// The workbench finds its files relative to the working directory, which the
// program makes its own directory; here it is the test's scratch directory,
// with an empty training log.
class ScratchWorkingDirTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        saved = fs::current_path();
        fs::current_path(dir);
        logClear();
    }
    void TearDown() override {
        fs::current_path(saved);
        ScratchDirTest::TearDown();
    }
    fs::path saved;
};

}  // namespace training_test
