// The stop that a long step of the workbench looks at between its games,
// positions or blocks: none (a null pointer) for a step that runs to its end.
#pragma once

#include <atomic>

// Whether the stop (none: never) has been raised.
inline bool stopRaised(const std::atomic<bool>* stop) { return stop && stop->load(); }
