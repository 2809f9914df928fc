// Neutral bodies of the calls into the workbench parts built beside this one.
#include "training/placeholders_t-tuner.h"

#include "chess/position_list.h"

int32_t scanMatchPgn(PositionList* list, const std::string&, MatchStats*, const std::string&) {
    return list ? list->count : 0;
}
void filterPositionsToEpd(ChessBaseNet&, const std::vector<std::string>&, const std::string&) {}
std::vector<PositionSetSettings> standardPositionSets() { return {}; }
std::vector<PositionSetSettings> endgamePositionSets() { return {}; }
void generatePositionSets(std::vector<PositionSetSettings>) {}
void tuneNets(std::vector<ChessBaseNet*>, std::vector<std::string>, bool) {}
