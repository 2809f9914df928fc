// Hash commands of the interface, with the engine stopped first.
#include "gui/hash_commands.h"

#include "engine/engine_threads.h"
#include "engine/hash_size.h"

void clearHashStopped() {
    stopSearch(engine, StopAbort);
    clearHash(engine);
}

void setHashSizeStopped(int32_t megabytes) {
    stopSearch(engine, StopAbort);
    setHashSize(engine, megabytes);
}
