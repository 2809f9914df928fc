// The evaluation display: the engine's static evaluation of the position,
// the network's own value, and the hand-crafted terms tapered by the phase
// the evaluation used, with the pinned pieces of the side not to move marked.
#include <cstdio>

#include "chess/attacks.h"
#include "eval/evaluate.h"
#include "eval/nets/net_registry.h"
#include "eval/nets/pawn_structure_net.h"
#include "gui/board_view.h"
#include "gui/developer_displays.h"
#include "gui/engine_results.h"
#include "gui/main_window.h"
#include "gui/score_text.h"
#include "search/search_thread.h"

namespace {

int tapered(PackedScore score, int phase) {
    int mg = mgOf(score), eg = egOf(score);
    return eg + phase * (mg - eg) / 128;
}

void appendf(std::string& text, const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    text += line;
}

// Not the main search thread's context: the engine may be analysing, and
// two threads in one context's caches would corrupt them.
EvalContext& displayContext() { return *displaySearchThread().evalContext; }

void appendNetLine(std::string& text, const Position& position, EvalContext& context, const MaterialEntry& entry) {
    if (entry.netIndex < 0 || entry.netIndex >= int(positionNets.size()) || !positionNets[size_t(entry.netIndex)])
        return;
    const ChessBaseNet& net = *positionNets[size_t(entry.netIndex)];
    int32_t value;
    if (net.pawnNetIndex >= 1) {
        alignas(64) int16_t accumulator[MaxAccumulatorLength];
        net.refreshAccumulator(position, accumulator);
        const PawnStructureNet* pawnNet = registeredPawnNet();
        value = net.pawnNetIndex == 1 && pawnNet
                    ? net.evaluateWithPawnStructure(accumulator,
                                                    probePawnNetCache(context.pawnNetCache, *pawnNet, position).outputs)
                    : net.evaluateWithPawnStructure(accumulator, nullptr);
    } else {
        value = net.evaluatePosition(position);
    }
    appendf(text, "Net: %s (%d)\nNetEval : %.2f\n", net.name.c_str(), entry.netIndex, double(value));
}

}  // namespace

std::string formatEvalTerm(const char* name, PackedScore white, PackedScore black, int phase) {
    if (white == PackedScore(NoScore)) return {};
    int w = tapered(white, phase), b = tapered(black, phase);
    if (w == 0 && b == 0) return {};
    char line[128];
    std::snprintf(line, sizeof line, " %8s: %3d (%2d, %2d)\n", name, w - b, w, b);
    return line;
}

std::string evaluationText(const Position& position) {
    EvalContext& context = displayContext();
    // The network evaluates from scratch, not from a search's accumulator.
    context.accumulator = nullptr;
    Position pos = position;
    char score[64];
    std::string text;
    appendf(text, "Eval = %s \n", formatScore(score, sizeof score, evaluate(pos, context), pos, ScoreForm::Long));
    const MaterialEntry& entry = *getMaterialEntry(context, pos);
    appendNetLine(text, pos, context, entry);

    // The phase of the material entry is the one the evaluation tapered with.
    int phase = entry.phase;
    const TermResults& terms = context.termResults;
    bool black = pos.sideToMove == Black;
    int imbalance = tapered(terms[ImbalanceTerm], phase);
    int white = materialValue(pos.material[White]), blackMaterial = materialValue(pos.material[Black]);
    int mover = black ? blackMaterial : white, other = black ? white : blackMaterial;
    appendf(text, " Material: %3d (%d && %d)\n", black ? -imbalance : imbalance, white - blackMaterial,
            black ? -(other - mover + imbalance) : other - mover + imbalance);
    appendf(text, "  SqTable: %3d \n", tapered(pos.pieceSquareSum, phase));
    text += formatEvalTerm("Pieces", terms[PieceTermWhite], terms[PieceTermBlack], phase);
    text += formatEvalTerm("Passed", terms[PassedTermWhite] + terms[6], terms[PassedTermBlack] + terms[7], phase);
    text += formatEvalTerm("Tactical", terms[ThreatTermWhite], terms[ThreatTermBlack], phase);
    text += formatEvalTerm("King", terms[KingTermWhite], terms[KingTermBlack], phase);
    return text;
}

void showEvaluation(const Position& position) {
    std::string text = evaluationText(position);
    Position pos = position;
    evaluate(pos, displayContext());
    redrawBoard();
    if (!interfaceVisible()) return;
    Color notToMove = ~pos.us();
    for (Bitboard pinned = pos.blockers[notToMove]; pinned; pinned &= pinned - 1) markSquare(lowestSquare(pinned));
    showStatus(text);
}
