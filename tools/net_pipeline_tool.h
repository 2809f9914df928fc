// The developer tool's subcommands for the net-making pipeline: balanced
// opening positions for the games, the weights file from trained text
// weights, and the error of an evaluation against scored labels.
#pragma once

// openings OUT.epd COUNT PLIES SEED [--depth D] [--max-score CP]: COUNT
// positions reached by PLIES random legal moves from the start position,
// kept when a search to depth D scores them within CP centipawns.
int openingsCommand(int argc, char** argv);
// save-binary ROOT OUT.nwt: loads the text weights found under ROOT and writes
// the weights file; nets without weights are written as empty records.
int saveBinaryCommand(int argc, char** argv);
// label-error EPD [--nets DIR]: the mean squared error of the static
// evaluation's win probability against the labels of a scored EPD file, with
// the nets of DIR's weights file, or with the hand-crafted evaluation alone;
// first the error of each net's own positions (those it is the first of all
// the position nets to accept), then of them all.
int labelErrorCommand(int argc, char** argv);
