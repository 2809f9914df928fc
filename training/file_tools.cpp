// File tools and batch runs of the workbench.
#include "training/file_tools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "chess/program_directory.h"
#include "platform/platform.h"

bool fileExists(const std::string& path) { return platform::pathExists(path); }

bool isFileNewer(const std::string& path, const std::string& other) {
    int64_t pathTime = 0, otherTime = 0;
    if (!platform::lastWriteTime(path, pathTime)) return false;
    if (!platform::lastWriteTime(other, otherTime)) return true;
    return pathTime > otherTime;
}

void copyFileIfExists(const std::string& from, const std::string& to) {
    if (fileExists(from)) platform::copyFileReplacing(from, to);
}

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    stamp.exists = platform::pathExists(path) && platform::lastWriteTime(path, stamp.time);
    return stamp;
}

int32_t concatenateFiles(const std::vector<std::string>& inputs, const std::string& output) {
    std::FILE* out = std::fopen(output.c_str(), "a");
    if (!out) return 0;
    int32_t appended = 0;
    std::vector<char> buffer(1 << 16);
    for (const std::string& input : inputs) {
        std::FILE* in = std::fopen(input.c_str(), "r");
        if (!in) continue;
        size_t read;
        while ((read = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, read, out);
        bool readFailed = std::ferror(in) != 0;
        std::fclose(in);
        std::fflush(out);
        // A part that did not reach the output whole stays, and so do the
        // later ones: the output's order is the inputs' order.
        if (readFailed || std::ferror(out)) break;
        std::remove(input.c_str());
        appended++;
    }
    std::fclose(out);
    return appended;
}

std::string temporaryFileName(const std::string& path) { return path + ".part"; }

bool commitTemporaryFile(const std::string& path) {
    platform::SystemError error;
    std::string temporary = temporaryFileName(path);
    if (platform::replaceFile(temporary, path, error)) return true;
    std::remove(temporary.c_str());
    return false;
}

bool isSafeCommandText(const std::string& text) {
    for (char c : text) {
        switch (c) {
        case '"': case '\'': case '\r': case '\n': case '\0':
        case '&': case '|': case ';': case '<': case '>':
        case '`': case '$': case '%': case '^':
            return false;
        }
    }
    return true;
}

std::string quotedArgument(const std::string& text) { return '"' + text + '"'; }

std::string batchFilePath() {
    return programDirectory() + "/Training/" + platform::commandScriptName();
}

int runBatchCommand(const std::string& command, const std::string& directory) {
    if (!directory.empty() && !isSafeCommandText(directory)) return -1;
    std::string path = batchFilePath();
    std::error_code ignored;
    std::filesystem::create_directories(programDirectory() + "/Training", ignored);
    {
        std::ofstream script(path, std::ios::trunc);
        if (!script) return -1;
        if (!directory.empty()) script << platform::scriptChangeDirectory(quotedArgument(directory));
        script << "\n" << command;
        if (!script.flush()) return -1;
    }
    return platform::runCommandScript(path);
}
