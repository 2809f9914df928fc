// The workbench's operations as subcommands of the developer tool, for data
// making without the interface.
#pragma once

// filter-epd NET OUT.epd PGN...: the positions of the games that the named net
// accepts, written to OUT.epd; prints the training log.
int filterEpdCommand(int argc, char** argv);
