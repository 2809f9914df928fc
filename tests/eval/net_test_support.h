// Shared helpers of the network tests: the registry built once, a guard that
// puts the registry's weights and flags back after a test changed them, and
// lookups by name.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "chess/test_setup.h"
#include "eval/nets/chess_net.h"
#include "eval/nets/net_registry.h"
#include "eval/nets/pawn_structure_net.h"
#include "eval/nets/sym_nets.h"
#include "net_random_weights.h"

inline void ensureNetRegistry() {
    initChessOnce();
    buildNeuralNets();
}

inline void setAllLoaded(bool loaded) {
    for (ChessBaseNet* net : positionNets) net->loaded = loaded;
    for (ChessBaseNet* net : pawnStructureNets) net->loaded = loaded;
}

// Copies every registered net's weight block and flags, and restores them when it goes out of scope.
class SavedNetState {
public:
    SavedNetState() {
        ensureNetRegistry();
        for (NeuralNetBase* net : allRegisteredNets()) {
            auto* chessNet = static_cast<ChessBaseNet*>(net);
            saved_.push_back({std::vector<int16_t>(net->layers.weights, net->layers.weights + blockLength(net->layers)),
                              chessNet->loaded, chessNet->loadedFromText});
        }
    }
    ~SavedNetState() {
        std::vector<NeuralNetBase*> nets = allRegisteredNets();
        for (size_t i = 0; i < nets.size(); i++) {
            std::memcpy(nets[i]->layers.weights, saved_[i].weights.data(), saved_[i].weights.size() * sizeof(int16_t));
            updateLayerBiases(nets[i]->layers);
            static_cast<ChessBaseNet*>(nets[i])->loaded = saved_[i].loaded;
            static_cast<ChessBaseNet*>(nets[i])->loadedFromText = saved_[i].loadedFromText;
        }
    }
    SavedNetState(const SavedNetState&) = delete;
    SavedNetState& operator=(const SavedNetState&) = delete;

private:
    struct Entry {
        std::vector<int16_t> weights;
        uint8_t loaded;
        uint8_t loadedFromText;
    };
    static size_t blockLength(const LayerStack& stack) {
        const NetLayer& last = stack.layers[stack.layerCount - 1];
        return last.weightOffset + last.blockSize();
    }
    std::vector<Entry> saved_;
};

inline ChessBaseNet* netNamed(const std::string& name) {
    ensureNetRegistry();
    for (ChessBaseNet* net : positionNets)
        if (net->name == name) return net;
    for (ChessBaseNet* net : pawnStructureNets)
        if (net->name == name) return net;
    return nullptr;
}

// Values of a net's accumulator: the 640 of the general net, both halves of the others.
inline uint32_t accumulatorValues(const ChessBaseNet& net) {
    return net.twoSided ? 2 * net.hiddenPerSide : net.layers.layers[0].outputs;
}

inline bool sameAccumulator(const ChessBaseNet& net, const int16_t* a, const int16_t* b) {
    return std::memcmp(a, b, accumulatorValues(net) * sizeof(int16_t)) == 0;
}
