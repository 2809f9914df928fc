// Builds the reduction and late-move tables from their formulas.
#include "search/reduction_tables.h"

#include <cmath>
#include <cstring>

int32_t reductionTable[ReductionTableSize][ReductionTableSize];
int32_t lateMoveCounts[2][10];

void initReductionTables() {
    std::memset(reductionTable, 0, sizeof reductionTable);
    // Row and column 0 keep the memset's zeros. For d = m = 10, 0.5 · 2.303 · 2.303 ≈ 2.65 rounds
    // to 3, giving 4.
    for (int d = 1; d < ReductionTableSize; d++)
        for (int m = 1; m < ReductionTableSize; m++)
            reductionTable[d][m] = 1 + int(std::round(0.5 * std::log(double(d)) * std::log(double(m))));
    for (int d = 0; d < 10; d++) {
        // At depth 3 this gives 6 when not improving, and 4 + int(11.2 / 2) = 9 when improving.
        lateMoveCounts[0][d] = 2 + (d * d) / 2;
        lateMoveCounts[1][d] = 4 + int(std::pow(float(d), 2.2f) / 2.0f);
    }
}
