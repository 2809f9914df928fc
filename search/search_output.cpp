// Neutral body of the interface hook. The protocol printers (uciSendInfo,
// wbSendThinking) and the table's fill gauge (hashFull) are engine control's.
#include "search/search_output.h"

bool searchInfoShown() { return false; }
