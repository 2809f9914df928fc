// The developer tool's workbench subcommands: position sets generated and
// files scored without the interface.
#pragma once

int positionSetCommand(int argc, char** argv);
int makeSetCommand(int argc, char** argv);
int scoreEpdCommand(int argc, char** argv);

// filter-epd NET OUT.epd PGN...: the positions of the games that the named net
// accepts, written to OUT.epd.
int filterEpdCommand(int argc, char** argv);
