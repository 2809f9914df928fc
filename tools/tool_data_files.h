// The program's data files and inputs as the tool's commands load them: an
// input that cannot be read is named with the reason, a weights file that is
// there but cannot be read whole is named with its fault, as the engine's
// start-up names it, and a tablebase folder that is not there is an error
// that names it.
#pragma once

#include <string>
#include <vector>

// initNeuralNets, or initNeuralNetsIn the directory when it is not empty,
// with a damaged weights file named on standard error; answers the number of
// loaded nets.
int loadNetsNamingFaults(const std::string& directory = std::string());

// Whether the input file can be read; when not, says so with the reason.
bool inputIsReadable(const std::string& path);

// Whether the folder is there; when not, says so.
bool directoryIsThere(const std::string& path);

// False, having named both, when the output is the same file as one of the
// inputs, by whatever path or link: the run would replace what it reads.
bool outputIsNoInput(const std::string& output, const std::vector<std::string>& inputs);

// Registers the tables of the ';'-separated folders. False, having named it,
// when a folder is not there or none is named (an empty name is no folder):
// every probe would go without its tables' answers. A folder without tables
// is named, and its tables are simply none.
bool loadTablebaseFolders(const std::string& folders);
