// Learning after a lost game: the loser's book moves are pruned from the end of
// the game back to where the book still offers the loser another move.
#pragma once

// Works on openingBook and currentGame after a decisive game; true when it
// stopped at a position where the book still offers the loser a move.
bool learnBook();
