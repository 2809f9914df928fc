// The evaluation as engine control uses it.
#include "engine/position_eval.h"

#include <algorithm>
#include <memory>

#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"
#include "search/search_thread.h"

// Evaluates with a freshly built context holding the registered pawn net, the side to move as
// engine colour and no accumulator. It works on a copy, so the caller's position is never handed
// to evaluate.
int evaluatePositionForDisplay(const Position& position) {
    auto context = std::make_unique<EvalContext>();
    context->pawnNet = registeredPawnNet();
    context->engineColor = uint8_t(position.sideToMove);
    context->accumulator = nullptr;
    Position copy = position;
    return evaluate(copy, *context);
}

// A thread without a context is left alone. The material cache is emptied along with the two
// caches.
void clearEvalCaches(SearchThread& thread) {
    EvalContext* context = thread.evalContext;
    if (!context) return;
    context->pawnHash.clear();
    context->pawnNetCache.clear();
    clearMaterialCache(*context);
}
