// The developer tool's workbench subcommands: position sets generated and
// files scored without the interface.
#pragma once

int positionSetCommand(int argc, char** argv);
int makeSetCommand(int argc, char** argv);
int scoreEpdCommand(int argc, char** argv);

