// The tool's loading of the nets, the bitbases and the tablebase folders.
#include "tools/tool_data_files.h"

#include <cctype>
#include <cstdio>
#include <filesystem>

#include "chess/program_directory.h"
#include "eval/bitbases/bitbase.h"
#include "eval/bitbases/bitbase_archive.h"
#include "eval/nets/net_registry.h"
#include "eval/nets/weights_file.h"
#include "platform/file_open.h"
#include "platform/platform.h"
#include "tablebase/tablebase_registry.h"
#include "training/file_tools.h"

namespace {

// This is the extension with its dot, lowered byte by byte so that ".RTBW" matches ".rtbw"; the
// cast to unsigned char keeps tolower's argument in range for bytes above 127.
std::string lowerCaseSuffix(const std::filesystem::path& path) {
    std::string suffix = path.extension().string();
    for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
    return suffix;
}

// Whether the folder holds a win/draw/loss table, by which a material registers.
bool holdsTablebases(const std::string& folder) {
    // The error_code form of the iterator makes a missing or unreadable folder yield no entries
    // instead of throwing, so such a folder answers false; only .rtbw files count here, and a
    // folder holding only .rtbz files answers false.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(platform::filePath(folder), error))
        if (lowerCaseSuffix(entry.path()) == ".rtbw") return true;
    return false;
}

}  // namespace

bool inputIsReadable(const std::string& path) {
    std::string reason = unreadableInputReason(path);
    // An empty reason from unreadableInputReason means the file can be read.
    if (reason.empty()) return true;
    std::fprintf(stderr, "cannot read %s: %s\n", path.c_str(), reason.c_str());
    return false;
}

bool directoryIsThere(const std::string& path) {
    // An error while asking counts as no directory, and no exception is thrown.
    std::error_code error;
    if (std::filesystem::is_directory(platform::filePath(path), error)) return true;
    std::fprintf(stderr, "no directory %s\n", path.c_str());
    return false;
}

bool outputIsNoInput(const std::string& output, const std::vector<std::string>& inputs) {
    // Only the first input that matches the output is named before the refusal.
    for (const std::string& input : inputs) {
        if (!platform::sameFile(output, input)) continue;
        std::fprintf(stderr, "the output %s is the input %s: refused, nothing is written\n", output.c_str(),
                     input.c_str());
        return false;
    }
    return true;
}

int loadNetsNamingFaults(const std::string& directory, std::vector<RejectedTextWeights>* rejected) {
    int fromText = 0;
    std::string problem;
    // An empty directory falls back to the program's own; fromText is filled but not reported, and
    // a damaged weights file is named once while the loaded count is still answered.
    int loaded = initNeuralNetsIn(directory.empty() ? programDirectory() : directory, &fromText, &problem, rejected);
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    return loaded;
}

int loadBitbasesNamingFaults() {
    std::string problem;
    int loaded = loadEndgameBitbases(programDirectory(), &problem);
    if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
    return loaded;
}

std::vector<std::string> dataFilesBesideTheTool(bool withNets) {
    const std::string directory = programDirectory();
    std::vector<std::string> files{directory + "/" + BitbaseFileName};
    if (!withNets) return files;
    files.push_back(directory + "/" + WeightsFileName);
    // The nets are built before the registry is walked, so each registered net's text weights path
    // is listed after the weights file.
    buildNeuralNets();
    for (const NeuralNetBase* net : allRegisteredNets()) files.push_back(directory + "/" + net->weightsPath);
    return files;
}

std::vector<std::string> tablebaseFilesOfTheFolders() {
    std::vector<std::string> files;
    for (const std::string& folder : tablebaseDirectories) {
        std::error_code error;
        // A folder that cannot be listed adds nothing; each path is rebuilt from the folder name
        // as given plus the file name, for .rtbw or .rtbz in either case.
        for (const auto& entry : std::filesystem::directory_iterator(platform::filePath(folder), error)) {
            std::string suffix = lowerCaseSuffix(entry.path());
            if (suffix == ".rtbw" || suffix == ".rtbz") files.push_back(folder + "/" + entry.path().filename().string());
        }
    }
    return files;
}

bool loadTablebaseFolders(const std::string& folders) {
    // Named here once: the protocol's copy of each line is for an interface.
    std::vector<std::string> faults;
    // The checks below read the folders from tablebaseDirectories as initTablebases leaves it.
    initTablebases(folders, &faults);
    for (const std::string& fault : faults) std::fprintf(stderr, "%s\n", fault.c_str());
    if (tablebaseDirectories.empty()) {
        std::fprintf(stderr, "no tablebase directory named in \"%s\"\n", folders.c_str());
        return false;
    }
    for (const std::string& folder : tablebaseDirectories) {
        std::error_code error;
        // A folder without tables only draws a warning and the run goes on; the first name that is
        // no directory ends the check, so with "a;b" and b missing the answer is false after a is
        // checked.
        if (std::filesystem::is_directory(platform::filePath(folder), error)) {
            if (!holdsTablebases(folder)) std::fprintf(stderr, "no tablebases found in %s\n", folder.c_str());
            continue;
        }
        std::fprintf(stderr, "no tablebase directory %s\n", folder.c_str());
        return false;
    }
    return true;
}
