// The tuner's commands that act on the nets directly: start positions and
// sharp openings out of match games, the weights file, the weights display
// with its packing round trip, the base position sets and tuning. Each runs
// on the workbench's worker and reports through the training log.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ChessBaseNet;

// The sharp filter's list never holds more records than this.
constexpr int32_t SharpPositionCapacity = 2000000;
// Bytes of the scratch buffer that every net's packed weights pass through.
constexpr uint32_t WeightsPackingBytes = 7000000;

// Start-position file of each net out of the combined match games and the
// rating-list games. A raised stop ends it between games; the file being
// made is not written and the earlier one stays.
void exportStartEpd(const std::vector<ChessBaseNet*>& nets, const std::atomic<bool>* stop = nullptr);
// The start positions of each net's own match rounds that the engine under
// test lost, into the net's sharp opening file. A raised stop ends it between
// games; the file being made is not written and the earlier one stays.
void filterSharpEpd(const std::vector<ChessBaseNet*>& nets, const std::atomic<bool>* stop = nullptr);
// Records the sharp filter needs for a games file: one per FEN tag, at most
// SharpPositionCapacity.
int32_t sharpPositionsNeeded(const std::string& pgnPath, const std::atomic<bool>* stop = nullptr);
// Reloads the text weights over the nets in force, then writes every net into
// the weights file at path; answers the number of nets written. The text
// weights are those beside the program unless another directory is given;
// the log names each text weights file that is there but was refused, and why.
int32_t saveBinaryWeights(const std::string& path = "NeuralNets.nwt");
int32_t saveBinaryWeights(const std::string& path, const std::string& textWeightsDirectory,
                          const std::atomic<bool>* stop = nullptr);
// Writes every net into the weights file at path as the nets stand, a net
// without weights as an empty record; answers the number of records written,
// 0 when the file could not be written whole (the log says why), when no net
// has weights or when a stop was raised before the file took its name, in
// which cases the file is left as it was.
int32_t writeBinaryWeights(const std::string& path, const std::atomic<bool>* stop = nullptr);
// Describes the nets in the log, then passes every net's weights through
// their packed form and back.
void showWeights(const std::vector<ChessBaseNet*>& nets);
// Brings the built-in standard and endgame position sets up to date; a
// raised stop ends it between positions, the set then scored left unwritten.
void importBasePgn(const std::atomic<bool>* stop = nullptr);
// Trains the nets on the EPD sets and on the match sets that exist; a raised
// stop ends it as tuneNets says.
void tuneWeights(const std::vector<ChessBaseNet*>& nets, const std::vector<std::string>& epdFiles,
                 const std::vector<std::string>& matchEpdFiles, bool continueRun,
                 const std::atomic<bool>* stop = nullptr);
