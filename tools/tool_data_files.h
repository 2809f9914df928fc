// The program's data files and inputs as the tool's commands load them: an
// input that cannot be read is named with the reason, a weights file or
// bitbase container that is there but cannot be used is named with its fault,
// as the engine's start-up names it, the data files a run reads count among
// its inputs, and a tablebase folder that is not there is an error that names
// it.
#pragma once

#include <string>
#include <vector>

#include "eval/nets/net_registry.h"

// initNeuralNets, or initNeuralNetsIn the directory when it is not empty,
// with a damaged weights file named on standard error; answers the number of
// loaded nets. The text weights files that are there but refused are added to
// `rejected` when it is given.
int loadNetsNamingFaults(const std::string& directory = std::string(),
                         std::vector<RejectedTextWeights>* rejected = nullptr);

// The bitbases beside the tool, with a container that is there but cannot be
// used named on standard error; answers the number of loaded bitbases.
int loadBitbasesNamingFaults();

// The data files beside the tool that an evaluation reads: the bitbase
// container and, with the nets in force, the weights file and the nets' text
// weights. An output that is one of them would replace what the run reads.
std::vector<std::string> dataFilesBesideTheTool(bool withNets);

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
// A table file that cannot be used (cut short, a folder, a FIFO, unreadable)
// is named once, on standard error.
bool loadTablebaseFolders(const std::string& folders);

// The table files in the folders loadTablebaseFolders took: the scoring
// probes them, so an output that is one of them would replace what it reads.
std::vector<std::string> tablebaseFilesOfTheFolders();
