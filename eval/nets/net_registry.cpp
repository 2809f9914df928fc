// The registry of networks: construction in the fixed order, layout, and the
// loading of weights from the weights file and the text weights at start-up.
#include "eval/nets/net_registry.h"

#include <climits>
#include <cstdio>

#include "chess/program_directory.h"
#include "eval/nets/chess_net.h"
#include "eval/nets/pawn_structure_net.h"
#include "eval/nets/sym_nets.h"
#include "eval/nets/weights_file.h"

// Both lists are filled once, by buildNeuralNets.
std::vector<ChessBaseNet*> positionNets;
std::vector<ChessBaseNet*> pawnStructureNets;

namespace {

constexpr int32_t NoImbalanceLimit = INT32_MAX;
constexpr int32_t QueenEndgameImbalanceLimit = 932;
constexpr int32_t GeneralImbalanceLimit = 532;
constexpr int32_t GeneralOutputScale = 20;

// Also the single entry of pawnStructureNets.
PawnStructureNet* pawnNet = nullptr;
// The nets are never freed. These plain pointers outlast the two lists, which
// the runtime destroys at exit, so the nets stay reachable to the very end.
ChessBaseNet* ownedNets[PositionNetCount + 1] = {};

// The nets live until the process ends.
std::vector<ChessBaseNet*> createPositionNets() {
    // The order of this list matters. loadWeightsFile pairs each net with the result at the same
    // position, and a pawnNetIndex counts from 1 into pawnStructureNets.
    auto* oppositeBishop = new OnePieceSymNet(Bishop, true, NoImbalanceLimit);
    oppositeBishop->exportMirrored = 1;
    auto* generalEndgame = new GeneralEndgameSymNet();
    generalEndgame->exportMirrored = 1;
    auto* general = new ChessNet();
    general->exportMirrored = 1;
    general->pawnNetIndex = 1;
    general->maxImbalance = GeneralImbalanceLimit;
    general->outputScale = GeneralOutputScale;
    general->twoSided = 0;
    return {
        new PawnKingNet(),
        new OnePieceSymNet(Rook, false, NoImbalanceLimit),
        oppositeBishop,
        new OnePieceSymNet(Bishop, false, NoImbalanceLimit),
        new OnePieceSymNet(Queen, false, QueenEndgameImbalanceLimit),
        new OnePieceSymNet(Knight, false, NoImbalanceLimit),
        new DiffPieceSymNet(Bishop, Knight, 1),
        new DiffPieceSymNet(Rook, Bishop, 1),
        new DiffPieceSymNet(Rook, Knight, 1),
        new DiffPieceSymNet(Queen, Rook, 2),
        new GeneralQueenEndgameSymNet(),
        generalEndgame,
        general,
    };
}

}  // namespace

// The early return keeps repeated calls from building a second set of nets. Topology is set up for
// the pawn structure nets before the position nets. The copy into ownedNets stops at
// PositionNetCount entries.
void buildNeuralNets() {
    if (!positionNets.empty()) return;
    pawnNet = new PawnStructureNet();
    pawnStructureNets.push_back(pawnNet);
    positionNets = createPositionNets();
    for (size_t i = 0; i < positionNets.size() && i < PositionNetCount; i++) ownedNets[i] = positionNets[i];
    ownedNets[PositionNetCount] = pawnNet;
    for (ChessBaseNet* net : pawnStructureNets) net->setupTopology();
    for (ChessBaseNet* net : positionNets) net->setupTopology();
}

// Position nets come first, then the pawn structure nets; loadWeightsFile relies on this order
// when it matches results.
std::vector<NeuralNetBase*> allRegisteredNets() {
    std::vector<NeuralNetBase*> nets(positionNets.begin(), positionNets.end());
    nets.insert(nets.end(), pawnStructureNets.begin(), pawnStructureNets.end());
    return nets;
}

// Returns -1, leaving every loaded flag as it was, when readWeightsFile fails. Otherwise each
// net's flag is set from its result, and a net past the end of results counts as not loaded. The
// cast holds because both lists store ChessBaseNet pointers.
int loadWeightsFile(const std::string& path, std::string* problem) {
    std::vector<NeuralNetBase*> nets = allRegisteredNets();
    std::vector<bool> results;
    if (readWeightsFile(path, nets, &results, problem) < 0) return -1;
    int count = 0;
    for (size_t i = 0; i < nets.size(); i++) {
        bool ok = i < results.size() && results[i];
        static_cast<ChessBaseNet*>(nets[i])->loaded = ok ? 1 : 0;
        count += ok;
    }
    return count;
}

int loadAllTextWeights() {
    int count = 0;
    for (ChessBaseNet* net : positionNets) count += net->loadTextWeights();
    for (ChessBaseNet* net : pawnStructureNets) count += net->loadTextWeights();
    return count;
}

int loadAllTextWeightsFrom(const std::string& directory) {
    std::vector<RejectedTextWeights> ignored;
    return loadAllTextWeightsFrom(directory, ignored);
}

// A net's file is directory + "/" + its weightsPath. A failure is recorded only when it comes with
// a reason, so a failure with an empty reason leaves no entry.
int loadAllTextWeightsFrom(const std::string& directory, std::vector<RejectedTextWeights>& rejected) {
    int count = 0;
    for (const std::vector<ChessBaseNet*>* list : {&positionNets, &pawnStructureNets})
        for (ChessBaseNet* net : *list) {
            std::string path = directory + "/" + net->weightsPath, why;
            if (net->loadTextWeightsFrom(path, &why)) count++;
            else if (!why.empty()) rejected.push_back({path, why});
        }
    return count;
}

int countLoadedNets() {
    int count = 0;
    for (ChessBaseNet* net : positionNets) count += net->loaded != 0;
    for (ChessBaseNet* net : pawnStructureNets) count += net->loaded != 0;
    return count;
}

int initNeuralNets(int* devNetsLoaded, std::string* weightsFileProblem) {
    return initNeuralNetsIn(programDirectory(), devNetsLoaded, weightsFileProblem);
}

// The return value of loadWeightsFile is not used; the result comes from countLoadedNets after
// both sources have been tried. devNetsLoaded receives only the count loaded from text weights.
int initNeuralNetsIn(const std::string& directory, int* devNetsLoaded, std::string* weightsFileProblem,
                     std::vector<RejectedTextWeights>* rejected) {
    buildNeuralNets();
    loadWeightsFile(directory + "/" + WeightsFileName, weightsFileProblem);
    std::vector<RejectedTextWeights> ignored;
    int fromText = loadAllTextWeightsFrom(directory, rejected ? *rejected : ignored);
    if (devNetsLoaded) *devNetsLoaded = fromText;
    return countLoadedNets();
}

// Flushes so that whoever reads stdout gets the line at once.
void printNeuralNetsLoaded(int netsLoaded) {
    std::printf("info string %d neural nets loaded.\n", netsLoaded);
    std::fflush(stdout);
}

const PawnStructureNet* registeredPawnNet() { return pawnNet; }

// The accumulator lives on the stack, 64-byte aligned and sized for the widest net. pawnNetIndex
// counts from 1, so the general net's index 1 selects pawnStructureNets[0]. An index of 0, or one
// past the list, evaluates the accumulator alone.
int32_t evaluatePositionWithNet(const ChessBaseNet& net, const Position& pos, PawnNetCache& cache) {
    alignas(64) int16_t accumulator[MaxAccumulatorLength];
    net.refreshAccumulator(pos, accumulator);
    if (net.pawnNetIndex >= 1 && size_t(net.pawnNetIndex) <= pawnStructureNets.size()) {
        const auto& pawnStructure = static_cast<const PawnStructureNet&>(*pawnStructureNets[net.pawnNetIndex - 1]);
        return net.evaluateWithPawnStructure(accumulator, probePawnNetCache(cache, pawnStructure, pos).outputs);
    }
    return net.evaluateAccumulator(accumulator);
}
