// Leaf counting over the legal move tree, the reference check of move generation.
#pragma once

#include <cstdint>

#include "chess/position.h"

uint64_t perft(const Position& pos, int depth);
