// The developer tool's training subcommands: the training data export of a
// scored EPD file and the nets' raw outputs under trained text weights.
#pragma once

#include <string>

class ChessBaseNet;

// The position net of the name; null (with a message) when there is none.
ChessBaseNet* registeredNet(const std::string& name);

// export-training ROOT EPD NET...: writes the struct, data and labels files
// of the named nets under ROOT from the positions of EPD.
int exportTrainingCommand(int argc, char** argv);
// net-eval ROOT NET: loads every net's text weights from ROOT, then prints
// for each FEN line of standard input the net's raw output (256 per unit).
int netEvalCommand(int argc, char** argv);
