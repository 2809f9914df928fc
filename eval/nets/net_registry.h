// The registry of networks: the thirteen position nets in the order the
// evaluation tries them (also the order of the weights file), the pawn-structure
// net, and the start-up that builds them and loads their weights.
#pragma once

#include <string>
#include <vector>

#include "eval/nets/neural_net_base.h"

class PawnStructureNet;
struct PawnNetCache;

// Filled once at start-up and never changed or freed afterwards.
extern std::vector<ChessBaseNet*> positionNets;
extern std::vector<ChessBaseNet*> pawnStructureNets;

// Position of the general net in positionNets.
constexpr int GeneralNetIndex = 12;
constexpr int PositionNetCount = 13;

// Builds the fourteen nets, lays them out and registers them (zero weights).
// Only the first call builds; later calls keep the registry as it is.
void buildNeuralNets();
// Every registered net in weights-file order: the position nets, then the pawn net.
std::vector<NeuralNetBase*> allRegisteredNets();
// Reads one record per net from the weights file at `path` and sets each net's
// loaded flag to its result; when the file does not open every flag stays as it was.
// Returns the number of records that loaded, -1 when the file does not open.
// problem: as readWeightsFile gives it.
int loadWeightsFile(const std::string& path, std::string* problem = nullptr);
// loadTextWeights on every position net, then the pawn net; returns the successes.
int loadAllTextWeights();
// The same with each net's text weights looked up under `directory` instead of
// the program directory.
int loadAllTextWeightsFrom(const std::string& directory);
// A text weights file that is there but was refused, and why.
struct RejectedTextWeights {
    std::string path;
    std::string reason;
};
// The same, adding each refused file to `rejected`.
int loadAllTextWeightsFrom(const std::string& directory, std::vector<RejectedTextWeights>& rejected);
// Nets, over both lists, whose loaded flag is set.
int countLoadedNets();

// Start-up: build, read "NeuralNets.nwt" from the program directory, then each
// net's text weights. Returns the number of loaded nets; *devNetsLoaded receives
// the number whose text weights loaded; *weightsFileProblem (when given) says
// what was wrong with a weights file that is there but could not be read whole,
// and is empty otherwise.
int initNeuralNets(int* devNetsLoaded, std::string* weightsFileProblem = nullptr);
// The start-up with the weights file and the text weights taken from `directory`;
// the text weights files that are there but refused are added to `rejected` when it is given.
int initNeuralNetsIn(const std::string& directory, int* devNetsLoaded, std::string* weightsFileProblem = nullptr,
                     std::vector<RejectedTextWeights>* rejected = nullptr);

// The engine's start-up line: "info string %d neural nets loaded." on standard output.
void printNeuralNetsLoaded(int netsLoaded);

// The pawn-structure net of the registry (nullptr before buildNeuralNets).
const PawnStructureNet* registeredPawnNet();

// Scores a position with the given net from a full refresh: the general net with
// the pawn-structure outputs taken through the cache, the others from their accumulator.
int32_t evaluatePositionWithNet(const ChessBaseNet& net, const Position& pos, PawnNetCache& cache);
