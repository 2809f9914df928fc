// Training data export: for each net the struct, data and labels files that
// the trainer reads, built from the scored training positions the net accepts.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "chess/position.h"
#include "chess/position_list.h"
#include "eval/nets/neural_net_base.h"

// The pawn net that feeds the net, or null.
const ChessBaseNet* pawnNetOf(const ChessBaseNet& net);

// Bytes of one sample row: the net's own inputs (both perspectives of a
// two-sided net), then both perspectives of its pawn net, if it has one.
uint32_t exportRowLength(const ChessBaseNet& net);

// The position mirrored top to bottom with the colours swapped: the other
// side to move, castling rights exchanged between the colours, no en-passant
// square; the castling description and the half-move clock stay.
Position colorFlippedPosition(const Position& pos);

// The records whose position the net accepts.
int32_t acceptedPositionCount(const ChessBaseNet& net, const PositionList& positions);

// Writes the net's three files under root (prefixed to the net's relative
// paths; empty for the working directory) from the records the net accepts.
// The three take their names together or not at all. Answers the number of
// labelled positions, 0 when the files could not be written, with the failed
// file and the system's reason in *error, or when the net accepts no record,
// which writes nothing and says so in *error. A raised stop ends the rows between
// positions, or the wait for another run's commit of the same files, and
// leaves the three files as they were.
int32_t exportNetTrainingSet(const ChessBaseNet& net, const PositionList& positions, const std::string& root,
                             std::string* error = nullptr, const std::atomic<bool>* stop = nullptr);

// Writes the files of every net in the order given from the scored positions
// (the training positions loaded from the position sets, for a training run),
// under root, reporting to the training log. Answers, for each net whose
// files were not written (a net that accepts none of them among them), its
// name, ": " and why; those nets also go to notExported where a place is
// given. A raised stop ends it as exportNetTrainingSet says, and no later net
// is exported.
std::vector<std::string> exportTrainingSets(const std::vector<ChessBaseNet*>& nets, const PositionList& positions,
                                            const std::string& root, const std::atomic<bool>* stop = nullptr,
                                            std::vector<const ChessBaseNet*>* notExported = nullptr);
