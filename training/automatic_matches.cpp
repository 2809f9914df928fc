// Neutral bodies of the automatic matches until they are built.
#include "training/automatic_matches.h"

bool runAutoMatches(AutoMatchSettings&) { return false; }
void importMatches(AutoMatchSettings&, bool) {}
void showMatchResults(AutoMatchSettings&) {}
void combineMatchFiles(AutoMatchSettings&) {}
int32_t countMatchFiles(AutoMatchSettings&) { return 0; }
void runMatches(AutoMatchSettings&) {}
std::vector<std::string> listMatchEpdFiles(AutoMatchSettings&) { return {}; }
