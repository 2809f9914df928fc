// A scratch directory of its own for each test (under TEST_TMPDIR, or /tmp),
// small files written into it, and files read back whole.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

class ScratchDirFixture : public ::testing::Test {
protected:
    // The prefix keeps the directories of different suites apart.
    explicit ScratchDirFixture(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        const char* base = std::getenv("TEST_TMPDIR");
        dir = std::filesystem::path(base ? base : "/tmp") /
              (prefix_ + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string file(const std::string& name, const std::string& text) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir;

private:
    std::string prefix_;
};
