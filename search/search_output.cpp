// The protocol printers (uciSendInfo, wbSendThinking) and the table's fill
// gauge (hashFull) are engine control's; searchInfoShown is the interface's
// (gui/side_panel.cpp).
#include "search/search_output.h"
