// The tablebase files: finding them along the directory list, the registry of
// materials keyed by material key, and the lazy read-only mapping of a table
// on its first probe, serialised by one mutex.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tablebase/material_key.h"
#include "tablebase/probe_position.h"
#include "tablebase/table_format.h"

struct TablebaseEntry {
    TablebaseKey key = 0;  // the material as its name is written, first side as White
    bool hasPawns = false;
    bool symmetric = false;
    int men = 0;
    bool hasDtm = false, hasDtz = false;
    // Published with release ordering after the decoding data is complete.
    std::atomic<bool> ready[3] = {};
    platform::MappedFile view[3];
    std::unique_ptr<TableDecoding> decoding[3];
    bool twoKingEncoding = false;
    uint8_t pawns[2] = {};  // leading side, other side
    MaterialCounts material;
};

// A key's place in the registry. A slot whose table failed to map is dropped:
// it stays in its probe chain so that keys placed after it are still found.
struct RegistrySlot {
    TablebaseKey key = 0;
    std::atomic<TablebaseEntry*> entry{nullptr};
    std::atomic<bool> dropped{false};
};

constexpr int PawnlessEntryCount = 650;
constexpr int PawnEntryCount = 861;
constexpr int RegistrySlotCount = 4096;

extern int32_t tablebaseMaxPieces;
extern std::mutex tablebaseMutex;
extern std::vector<std::string> tablebaseDirectories;

// (Re)initialises everything for a ';'-separated directory list; "" and
// "<empty>" mean no tables. Only while no thread probes. A file at a table's
// name that cannot be used ("Incomplete tablebase file KRvK.rtbw") goes to
// the error stream and, as an "info string", to standard output; with `faults`
// each such line is handed to the caller instead.
bool initTablebases(const std::string& paths, std::vector<std::string>* faults = nullptr);

// The slot under which the key is registered, or null; a dropped slot counts as none.
RegistrySlot* findTablebaseSlot(TablebaseKey key);
// Maps the table of the kind on first use; false when it cannot be used.
bool prepareTable(RegistrySlot& slot, TableKind kind, const ProbePosition& pos, TablebaseKey key);
bool mapTablebase(TablebaseEntry& entry, const std::string& name, TableKind kind);
void releaseTablebaseEntry(TablebaseEntry& entry);

// Every material name that registration tries, in order.
const std::vector<std::string>& tablebaseMaterialNames();
int registeredTablebaseCount(bool withPawns);
