// The label of a scored position line: White's expected score from 0 to 1,
// written as a number or a result text ("1-0", "0-1", "1/2-1/2"), either as
// the operand of a c9 operation, or else right after the position's fields,
// quoted (the form the scoring writes), bare or in brackets; a result text
// there may also stand in the clock's place. The window's Load EPD and the
// tool's readers of position lines take a line's target from here alike. Readers of scored
// positions leave out a line whose label would otherwise be taken as a
// made-up value.
#pragma once

#include "chess/types.h"

enum class LabelFault { None, Missing, NotANumber, OutOfRange };

// Whether every line must carry a label (positions that train a net or check
// labels) or may go without one (positions still to be scored).
enum class LabelNeed { Optional, Required };

// A line's label as the readers of scored positions take it: the value (0.5
// for a line without one) and the result code the result reader gives it.
struct EpdLabel {
    LabelFault fault = LabelFault::None;
    float value = 0.5f;
    GameResult code = Running;
};

// The label of the whole line, which may run past a position record's text.
// A label that is there is always checked, the whole of it: a number or a
// result text followed by anything else is no label. A missing one is a
// fault only where labels are required.
EpdLabel readEpdLabel(const char* line, LabelNeed need);
// What is wrong with the line's label, if anything.
LabelFault labelFault(const char* line, LabelNeed need);
