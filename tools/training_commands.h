// The developer tool's training subcommands: the workbench's position sets,
// scoring, game filter, training export and Save Binary without the
// interface, and the net pipeline's openings and label errors. Each checks
// its inputs before it writes anything: a missing input is an error that
// names its path, and the output it would have replaced stays as it was.
// Every command that writes catches interrupts before its temporary file is
// there: the run ends early and what it was writing is removed.
#pragma once

// position-set NAME [--force] [--threads N] [--syzygy DIRS]: a built-in set,
// in the current directory's "Training/" folders, generated when an input is
// newer than its output (or with --force).
int positionSetCommand(int argc, char** argv);
// make-set OUT.epd INPUT... [options]: a set described by its arguments
// (defaults: depth 6, 4 picks per game, result weight 0.2), always generated.
int makeSetCommand(int argc, char** argv);
// score-epd IN OUT.epd DEPTH THREADS [options]: one EPD or PGN file scored at
// a fixed depth.
int scoreEpdCommand(int argc, char** argv);
// filter-epd NET OUT.epd PGN...: the positions of the games that the named net
// accepts, written to OUT.epd.
int filterEpdCommand(int argc, char** argv);

// export-training ROOT EPD NET...: writes the struct, data and labels files
// of the named nets under ROOT from the positions of EPD.
int exportTrainingCommand(int argc, char** argv);
// net-eval ROOT NET: takes every net's text weights from ROOT, then prints
// for each FEN line of standard input the net's raw output (256 per unit).
int netEvalCommand(int argc, char** argv);
// save-binary ROOT OUT.nwt: the tuner's Save Binary with the text weights of
// ROOT over the nets in force beside the tool; says which net it took from
// where.
int saveBinaryCommand(int argc, char** argv);

// openings OUT.epd COUNT PLIES SEED [--depth D] [--max-score CP]: COUNT
// positions reached by PLIES random legal moves from the start position,
// kept when a search to depth D scores them within CP centipawns.
int openingsCommand(int argc, char** argv);
// label-error EPD [--nets DIR]: the mean squared error of the static
// evaluation's win probability against the labels of a scored EPD file, with
// the nets of DIR's weights file, or with the hand-crafted evaluation alone;
// first the error of each net's own positions (those it is the first of all
// the position nets to accept), then of them all.
int labelErrorCommand(int argc, char** argv);
