// The label of a scored position line: White's expected score from 0 to 1,
// written as a number or a result text ("1-0", "0-1", "1/2-1/2"), either as
// the quoted text right after the position's fields (the form the scoring
// writes) or as the operand of a c9 operation. Readers of scored positions
// leave out a line whose label would otherwise be taken as a made-up value.
#pragma once

enum class LabelFault { None, Missing, NotANumber, OutOfRange };

// Whether every line must carry a label (positions that train a net or check
// labels) or may go without one (positions still to be scored).
enum class LabelNeed { Optional, Required };

// What is wrong with the line's label, if anything. A label that is there is
// always checked; a missing one is a fault only where labels are required.
LabelFault labelFault(const char* line, LabelNeed need);
