// The clock text and the program directory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "chess/program_directory.h"
#include "platform/platform.h"

namespace {

// Under an hour the text is minutes, seconds and tenths, cut rather than rounded (59.99 gives
// 59.9). From one hour on it is hours:minutes:seconds cut to seven characters, so 3725.3 s
// (1:02:05) shows "01:02:0" and 100 hours shows "100:00:".
TEST(ClockText, FormatsMinutesSecondsAndTenths) {
    struct Case {
        float seconds;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "00:00.0"},    {59.99f, "00:59.9"},   {65.25f, "01:05.2"}, {599.95f, "09:59.9"},
        {3599.95f, "59:59.9"}, {3600.0f, "01:00:0"},  {3725.3f, "01:02:0"}, {36000.0f, "10:00:0"},
        {360000.0f, "100:00:"},
    };
    for (const Case& c : cases) {
        char buffer[8];
        formatClockTime(buffer, c.seconds);
        EXPECT_STREQ(buffer, c.text) << c.seconds;
    }
}

// Whatever the value, the text fits the 8-byte buffer and the bytes after it stay untouched.
TEST(ClockText, NeverWritesPastEightBytes) {
    // The values are huge, negative, infinite and NaN inputs, plus 2147483520, the largest float
    // below 2^31.
    const float values[] = {1e12f, -1e12f, 3e9f, -0.5f, -3600.0f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(), 2147483520.0f};
    for (float v : values) {
        char buffer[16];
        // Filling with 'z' exposes any write past byte 7, and a missing terminator would let
        // strlen run into the z bytes.
        std::memset(buffer, 'z', sizeof buffer);
        formatClockTime(buffer, v);
        EXPECT_LE(std::strlen(buffer), 7u) << v;
        for (int i = 8; i < 16; i++) EXPECT_EQ(buffer[i], 'z') << v;
    }
    // NaN shows as the zero time.
    char buffer[8];
    formatClockTime(buffer, std::numeric_limits<float>::quiet_NaN());
    EXPECT_STREQ(buffer, "00:00.0");
}

TEST(ProgramDirectory, IsTheFolderOfTheRunningProgram) {
    std::string dir = programDirectory();
    std::string exe = platform::executablePath();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    EXPECT_NE(dir.back(), '\\');
    EXPECT_EQ(std::filesystem::path(exe).parent_path().string(), dir);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir) / std::filesystem::path(exe).filename()));
}

TEST(ProgramDirectory, CutsTheLastPathElement) {
    // The cut falls at the last slash or backslash, which is dropped; a bare file name gives an
    // empty directory.
    EXPECT_EQ(directoryOfPath("C:\\Engines\\x\\prog.exe"), "C:\\Engines\\x");
    EXPECT_EQ(directoryOfPath("/opt/velkin/velkin"), "/opt/velkin");
    EXPECT_EQ(directoryOfPath("prog.exe"), "");
}

}  // namespace
