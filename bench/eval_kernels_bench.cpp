// Network kernel speed: accumulator refresh, incremental row updates and the
// general net's forward pass, for every kernel set this build has, reported per
// second and relative to the scalar reference. New cases go into the Cases table.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "eval/nets/kernel_sets.h"
#include "eval/nets/kernels.h"
#include "eval/nets/layer_stack.h"

namespace {

// The general net's layers with random weights, and a set of feature lists.
struct GeneralNetFixture {
    LayerStack stack;
    std::vector<std::vector<uint32_t>> lists;
    alignas(64) int16_t accumulator[640];
    alignas(64) int16_t endgameAccumulator[640];  // about half negative, as a trained net's are
    alignas(64) int16_t activations[640];
    alignas(64) int16_t hidden[32];
    alignas(64) int16_t third[16];
    alignas(64) int16_t output[16];
    uint64_t sink = 0;  // keeps the results alive

    GeneralNetFixture() {
        const LayerSpec specs[5] = {{705, 640, 0, 1, 0}, {320, 16, 1, 0, 0}, {320, 16, 1, 0, 0}, {32, 16, 0, 0, 0}, {16, 1, 1, 0, 0}};
        for (const LayerSpec& s : specs) declareLayer(stack, s.inputs, s.outputs, s.linear, s.inputMajor);
        stack.inputCount = 705;
        allocateWeights(stack);
        std::mt19937_64 random(20240601);
        for (uint32_t k = 0; k < stack.layerCount; k++) {
            const NetLayer& layer = stack.layers[k];
            int limit = k == 0 ? 64 : 400;
            for (uint32_t i = 0; i < layer.blockSize(); i++)
                layer.weights[layer.weightOffset + i] = int16_t(int(random() % uint64_t(2 * limit + 1)) - limit);
        }
        updateLayerBiases(stack);
        // Positions of a middlegame: about 30 active inputs each.
        for (int p = 0; p < 64; p++) {
            std::vector<uint32_t> list;
            for (int k = 0; k < 30; k++) list.push_back(uint32_t(random() % 705));
            lists.push_back(list);
        }
        for (int16_t& v : accumulator) v = 0;
        for (int16_t& v : endgameAccumulator) v = int16_t(int(random() % 2001) - 1000);
    }
};

struct Case {
    const char* name;
    // Runs one unit of work `reps` times with the given kernel set.
    std::function<void(GeneralNetFixture&, const KernelSet&, uint64_t reps)> run;
};

void refresh(GeneralNetFixture& f, const KernelSet& k, uint64_t reps) {
    for (uint64_t r = 0; r < reps; r++) {
        const std::vector<uint32_t>& list = f.lists[r % f.lists.size()];
        for (LaneRange range : {LaneRange::Lanes0To255, LaneRange::Lanes256To511, LaneRange::Lanes512To639})
            k.sumFeatureRows(list.data(), uint32_t(list.size()), f.stack.layers[0], f.accumulator, range);
        f.sink += uint16_t(f.accumulator[r % 640]);
    }
}

// A quiet move: one row out, one row in, and the side-to-move row.
void quietMoveUpdate(GeneralNetFixture& f, const KernelSet& k, uint64_t reps) {
    const NetLayer& layer = f.stack.layers[0];
    for (uint64_t r = 0; r < reps; r++) {
        uint32_t from = uint32_t(r % 640), to = uint32_t((r * 7 + 3) % 640);
        k.subtractFeatureRow(layer, from, f.accumulator);
        k.addFeatureRow(layer, to, f.accumulator);
        if (r & 1) k.addFeatureRow(layer, 704, f.accumulator);
        else k.subtractFeatureRow(layer, 704, f.accumulator);
    }
    f.sink += uint16_t(f.accumulator[7]);
}

// The general net's layers after the accumulator: two halves, then two dense layers.
void forwardPass(GeneralNetFixture& f, const KernelSet& k, uint64_t reps) {
    const NetLayer* layers = f.stack.layers;
    for (uint64_t r = 0; r < reps; r++) {
        f.accumulator[r % 640] = int16_t(r);
        k.accumulatorLayerForward(layers[1], f.accumulator, f.hidden);
        k.accumulatorLayerForward(layers[2], f.accumulator + 320, f.hidden + 16);
        rectifyInPlace(f.hidden, 32);
        k.denseLayerForward(layers[3], f.hidden, f.third);
        k.denseLayerForward(layers[4], f.third, f.output);
        f.sink += uint16_t(f.output[0]);
    }
}

// An endgame net's layers after the accumulator: the rectified 2 x 320 halves
// through one shared dense layer, then two more.
void endgameForwardPass(GeneralNetFixture& f, const KernelSet& k, uint64_t reps) {
    const NetLayer* layers = f.stack.layers;
    for (uint64_t r = 0; r < reps; r++) {
        std::copy(std::begin(f.endgameAccumulator), std::end(f.endgameAccumulator), f.activations);
        f.activations[r % 640] = int16_t(r);
        rectifyInPlace(f.activations, 640);
        k.denseLayerForward(layers[1], f.activations, f.hidden);
        k.denseLayerForward(layers[1], f.activations + 320, f.hidden + 16);
        k.denseLayerForward(layers[3], f.hidden, f.third);
        k.denseLayerForward(layers[4], f.third, f.output);
        f.sink += uint16_t(f.output[0]);
    }
}

// A search node: one incremental update and one evaluation.
void updateAndEvaluate(GeneralNetFixture& f, const KernelSet& k, uint64_t reps) {
    for (uint64_t r = 0; r < reps; r++) {
        quietMoveUpdate(f, k, 1);
        forwardPass(f, k, 1);
    }
}

const Case Cases[] = {
    {"refresh 640 (30 inputs)", refresh},
    {"quiet-move update (3 rows)", quietMoveUpdate},
    {"forward pass (general net)", forwardPass},
    {"forward pass (endgame net)", endgameForwardPass},
    {"update + forward pass", updateAndEvaluate},
};

double secondsOf(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Repetitions that take about a tenth of a second.
uint64_t calibrate(GeneralNetFixture& f, const Case& c, const KernelSet& k) {
    uint64_t reps = 100;
    for (;;) {
        double seconds = secondsOf([&] { c.run(f, k, reps); });
        if (seconds >= 0.1) return reps;
        reps *= seconds < 0.005 ? 16 : 2;
    }
}

// Best of several rounds, the sets taking turns, so that a busy machine
// disturbs every set alike.
std::vector<double> ratesPerSecond(GeneralNetFixture& f, const Case& c, const std::vector<KernelSet>& sets) {
    std::vector<uint64_t> reps;
    for (const KernelSet& k : sets) reps.push_back(calibrate(f, c, k));
    std::vector<double> best(sets.size(), 0);
    for (int round = 0; round < 5; round++)
        for (size_t i = 0; i < sets.size(); i++) {
            double rate = double(reps[i]) / secondsOf([&] { c.run(f, sets[i], reps[i]); });
            if (rate > best[i]) best[i] = rate;
        }
    return best;
}

}  // namespace

int main() {
    GeneralNetFixture fixture;
    const std::vector<KernelSet> sets = allKernelSets();
    std::printf("kernel set used by the program: %s\n", kernels::ActiveKernelName);
    std::printf("%-28s", "case");
    for (const KernelSet& k : sets) std::printf(" %16s", k.name.c_str());
    std::printf("   (per second; x = relative to scalar)\n");
    for (const Case& c : Cases) {
        std::printf("%-28s", c.name);
        std::vector<double> rates = ratesPerSecond(fixture, c, sets);
        for (double rate : rates) {
            char text[40];
            std::snprintf(text, sizeof text, "%.2fM x%.1f", rate / 1e6, rate / rates[0]);
            std::printf(" %16s", text);
        }
        std::printf("\n");
    }
    return fixture.sink == 42 ? 1 : 0;
}
