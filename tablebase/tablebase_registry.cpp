// Registration of the tablebase files and their lazy memory mapping.
#include "tablebase/tablebase_registry.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <new>

#include "common/run_mode.h"
#include "platform/data_file_check.h"

// This is the larger of the largest WDL and DTM tables found; it is 0 while no directories are
// installed.
int32_t tablebaseMaxPieces = 0;
// This mutex serialises the lazy mapping in prepareTable.
std::mutex tablebaseMutex;
std::vector<std::string> tablebaseDirectories;

namespace {

// This is an open-addressed table. Its start slot is key >> 52 (0..4095), and lookups go on
// linearly. The & (RegistrySlotCount - 1) wrap needs RegistrySlotCount to be a power of two that
// covers those start slots.
RegistrySlot tablebaseRegistry[RegistrySlotCount];
// Allocated on the first initialisation that has directories, and reused by every later one.
TablebaseEntry* pawnlessEntries = nullptr;
TablebaseEntry* pawnEntries = nullptr;
int pawnlessCount = 0, pawnCount = 0;
int maxWdlMen = 0, maxDtmMen = 0;
bool directoriesInstalled = false;

// Messages of the prober go to the error stream and, in the graphical mode, to the status line.
void reportError(const std::string& text) {
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    postStatusMessage(text);
}

// The first "%s" becomes the failing call, or "?", and the first "%lu" becomes the code. For
// example, "%s failed, error = %lu.\n" with call mmap and code 12 gives "mmap failed, error =
// 12.\n". The pattern must contain both markers, or std::string::replace throws.
std::string systemErrorText(const platform::SystemError& error, const char* pattern) {
    char code[32];
    std::snprintf(code, sizeof code, "%lu", error.code);
    std::string text = pattern;
    text.replace(text.find("%s"), 2, error.call ? error.call : "?");
    text.replace(text.find("%lu"), 3, code);
    return text;
}

// One name from a pattern such as "K%c%cvK%c" and the letters' indices.
std::string materialName(const char* pattern, std::initializer_list<int> letters) {
    static constexpr char Letters[] = "QRBNP";
    std::string name;
    auto next = letters.begin();
    for (const char* p = pattern; *p; p++) {
        if (p[0] == '%' && p[1] == 'c') {
            name += Letters[*next++];
            p++;
        } else {
            name += *p;
        }
    }
    return name;
}

// Letters in the order Q, R, B, N, P; each pattern's loops keep its letters
// from running backwards so that every material appears once, stronger side first.
std::vector<std::string> enumerateMaterialNames() {
    // This yields 1511 names with 3 to 7 men. In "K%c%cvK%c%c", when z equals x, w starts at y, so
    // the weaker side never outranks the stronger one and no pairing appears twice.
    std::vector<std::string> n;
    for (int x = 0; x < 5; x++) n.push_back(materialName("K%cvK", {x}));
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++) n.push_back(materialName("K%cvK%c", {x, y}));
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++) n.push_back(materialName("K%c%cvK", {x, y}));
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = 0; z < 5; z++) n.push_back(materialName("K%c%cvK%c", {x, y, z}));
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++) n.push_back(materialName("K%c%c%cvK", {x, y, z}));
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = x; z < 5; z++)
                for (int w = z == x ? y : z; w < 5; w++) n.push_back(materialName("K%c%cvK%c%c", {x, y, z, w}));
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++)
                for (int w = 0; w < 5; w++) n.push_back(materialName("K%c%c%cvK%c", {x, y, z, w}));
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++)
                for (int w = z; w < 5; w++) n.push_back(materialName("K%c%c%c%cvK", {x, y, z, w}));
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++)
                for (int w = z; w < 5; w++)
                    for (int v = w; v < 5; v++) n.push_back(materialName("K%c%c%c%c%cvK", {x, y, z, w, v}));
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++)
                for (int w = z; w < 5; w++)
                    for (int v = 0; v < 5; v++) n.push_back(materialName("K%c%c%c%cvK%c", {x, y, z, w, v}));
    for (int x = 0; x < 5; x++)
        for (int y = x; y < 5; y++)
            for (int z = y; z < 5; z++)
                for (int w = 0; w < 5; w++)
                    for (int v = w; v < 5; v++) n.push_back(materialName("K%c%c%cvK%c%c", {x, y, z, w, v}));
    return n;
}

// Pieces are split at ';' and empty pieces are dropped: "a;;b;" gives {"a", "b"}, and an empty
// string gives nothing.
std::vector<std::string> splitDirectories(const std::string& paths) {
    std::vector<std::string> list;
    std::string::size_type start = 0;
    while (start <= paths.size()) {
        std::string::size_type end = paths.find(';', start);
        if (end == std::string::npos) end = paths.size();
        if (end > start) list.push_back(paths.substr(start, end - start));
        start = end + 1;
    }
    return list;
}

std::string pathOf(const std::string& directory, const std::string& name, const char* suffix) {
    return directory + platform::PathSeparator + name + suffix;
}

// The first directory with something at the file's name decides; a size that
// is not a complete table (64-byte padding plus the 16-byte checksum) counts
// as absent, and so does what is no file that can be read (a folder, a FIFO,
// a device, a file without read access): each is named, never waited on.
bool testTablebaseFile(const std::string& name, const char* suffix, std::vector<std::string>* faults) {
    for (const std::string& directory : tablebaseDirectories) {
        platform::DataFileCheck check = platform::checkDataFile(pathOf(directory, name, suffix));
        if (check.state == platform::DataFileState::Missing) continue;
        // A complete file's size is 16 more than a multiple of 64: 144 = 2 × 64 + 16 passes.
        if (check.state == platform::DataFileState::Readable && check.size % 64 == 16) return true;
        std::string fault = "Incomplete tablebase file " + name + suffix;
        // With a faults list the message is only collected. Without one it goes to the error
        // stream, the status line and a UCI "info string".
        if (faults) {
            faults->push_back(fault);
            return false;
        }
        reportError(fault + "\n");
        std::printf("info string %s\n", fault.c_str());
        std::fflush(stdout);
        return false;
    }
    return false;
}

// Letters before 'v' count for colour 0 and letters after it for colour 1; each side's K counts as
// its king.
MaterialCounts countsOfName(const std::string& name) {
    MaterialCounts m;
    int colour = 0;
    for (char c : name) {
        switch (c) {
        case 'v': colour = 1; break;
        case 'K': m.count[colour][ProbeKing]++; break;
        case 'Q': m.count[colour][ProbeQueen]++; break;
        case 'R': m.count[colour][ProbeRook]++; break;
        case 'B': m.count[colour][ProbeBishop]++; break;
        case 'N': m.count[colour][ProbeKnight]++; break;
        case 'P': m.count[colour][ProbePawn]++; break;
        default: break;
        }
    }
    return m;
}

void insertIntoRegistry(TablebaseKey key, TablebaseEntry* entry) {
    // key and dropped are written before entry is published with release, so a reader that sees
    // the entry also sees its key.
    int slot = int(key >> 52);
    while (tablebaseRegistry[slot].entry.load(std::memory_order_relaxed))
        slot = (slot + 1) & (RegistrySlotCount - 1);
    tablebaseRegistry[slot].key = key;
    tablebaseRegistry[slot].dropped.store(false, std::memory_order_relaxed);
    tablebaseRegistry[slot].entry.store(entry, std::memory_order_release);
}

// The WDL file is required. The entry arrays have a fixed size, and names beyond it are skipped
// without a message.
void registerTablebase(const std::string& name, std::vector<std::string>* faults) {
    if (!testTablebaseFile(name, TableSuffix[Wdl], faults)) return;
    MaterialCounts m = countsOfName(name);
    TablebaseKey key = tablebaseKeyOfCounts(m, false), key2 = tablebaseKeyOfCounts(m, true);
    bool hasPawns = m.count[0][ProbePawn] + m.count[1][ProbePawn] > 0;
    TablebaseEntry* entry;
    if (hasPawns) {
        if (pawnCount >= PawnEntryCount) return;
        entry = &pawnEntries[pawnCount++];
    } else {
        if (pawnlessCount >= PawnlessEntryCount) return;
        entry = &pawnlessEntries[pawnlessCount++];
    }
    entry->key = key;
    entry->hasPawns = hasPawns;
    // key2 is the colour-swapped key. They are equal for a symmetric material such as KRvKR, which
    // is then inserted once.
    entry->symmetric = key == key2;
    // The name's length minus the 'v': "KRvK" gives 3 men.
    entry->men = int(name.size()) - 1;
    entry->hasDtm = testTablebaseFile(name, TableSuffix[Dtm], faults);
    entry->hasDtz = testTablebaseFile(name, TableSuffix[Dtz], faults);
    for (auto& ready : entry->ready) ready.store(false, std::memory_order_relaxed);
    entry->material = m;
    entry->twoKingEncoding = false;
    entry->pawns[0] = entry->pawns[1] = 0;
    if (hasPawns) {
        int white = m.count[0][ProbePawn], black = m.count[1][ProbePawn];
        // The side with fewer pawns leads, and White leads on equal counts. White 2 and Black 1
        // gives pawns {1, 2}; White 1 and Black 1 leaves White leading.
        bool blackLeads = black > 0 && (white == 0 || white > black);
        entry->pawns[0] = uint8_t(blackLeads ? black : white);
        entry->pawns[1] = uint8_t(blackLeads ? white : black);
    } else {
        // This counts piece types held exactly once by a colour, kings included. Only the two
        // kings being unique, as in KQQvKRR, selects the two-king encoding.
        int unique = 0;
        for (int colour = 0; colour < 2; colour++)
            for (int piece = ProbePawn; piece <= ProbeKing; piece++) unique += m.count[colour][piece] == 1;
        entry->twoKingEncoding = unique == 2;
    }
    if (entry->men > maxWdlMen) maxWdlMen = entry->men;
    if (entry->hasDtm && entry->men > maxDtmMen) maxDtmMen = entry->men;
    insertIntoRegistry(key, entry);
    // The mirrored key points at the same entry, so a position with the colours reversed finds it
    // too.
    if (key2 != key) insertIntoRegistry(key2, entry);
}

// Lists without tables leave nothing behind that a probe could still reach.
void clearRegistry() {
    for (RegistrySlot& slot : tablebaseRegistry) {
        slot.key = 0;
        slot.entry.store(nullptr, std::memory_order_relaxed);
        slot.dropped.store(false, std::memory_order_relaxed);
    }
}

// Only kinds that were mapped are released.
void releaseAllEntries() {
    for (int i = 0; i < pawnlessCount; i++) releaseTablebaseEntry(pawnlessEntries[i]);
    for (int i = 0; i < pawnCount; i++) releaseTablebaseEntry(pawnEntries[i]);
}

}  // namespace

const std::vector<std::string>& tablebaseMaterialNames() {
    // Built once, on first use.
    static const std::vector<std::string> names = enumerateMaterialNames();
    return names;
}

int registeredTablebaseCount(bool withPawns) { return withPawns ? pawnCount : pawnlessCount; }

// The prober's own tables are built once. An earlier directory list is released and cleared before
// a new one is read, so no entry from it stays reachable.
bool initTablebases(const std::string& paths, std::vector<std::string>* faults) {
    static bool proberTablesBuilt = false;
    if (!proberTablesBuilt) {
        initProbeTables();
        proberTablesBuilt = true;
    }
    if (directoriesInstalled) {
        releaseAllEntries();
        clearRegistry();
        tablebaseDirectories.clear();
        directoriesInstalled = false;
    }
    // This is reset before the empty-path return, so with no directories every probe gate refuses.
    tablebaseMaxPieces = 0;
    if (paths.empty() || paths == "<empty>") return true;
    tablebaseDirectories = splitDirectories(paths);
    directoriesInstalled = true;
    pawnlessCount = pawnCount = 0;
    maxWdlMen = maxDtmMen = 0;
    if (!pawnlessEntries) {
        pawnlessEntries = new (std::nothrow) TablebaseEntry[PawnlessEntryCount];
        pawnEntries = new (std::nothrow) TablebaseEntry[PawnEntryCount];
        if (!pawnlessEntries || !pawnEntries) {
            std::fputs("Out of memory.\n", stderr);
            std::exit(1);
        }
    }
    clearRegistry();
    for (const std::string& name : tablebaseMaterialNames()) registerTablebase(name, faults);
    tablebaseMaxPieces = maxWdlMen > maxDtmMen ? maxWdlMen : maxDtmMen;
    return true;
}

// An empty slot ends the walk, since slots are only filled, never removed, between clears. A
// dropped key gives null, as if the table were absent.
RegistrySlot* findTablebaseSlot(TablebaseKey key) {
    for (int slot = int(key >> 52), visited = 0; visited < RegistrySlotCount;
         slot = (slot + 1) & (RegistrySlotCount - 1), visited++) {
        RegistrySlot& s = tablebaseRegistry[slot];
        if (!s.entry.load(std::memory_order_acquire)) return nullptr;
        if (s.key == key) return s.dropped.load(std::memory_order_acquire) ? nullptr : &s;
    }
    return nullptr;
}

// This is double-checked: the lock-free acquire read serves tables already mapped, and the read
// under the mutex stops two threads from mapping the same kind.
bool prepareTable(RegistrySlot& slot, TableKind kind, const ProbePosition& pos, TablebaseKey key) {
    TablebaseEntry& entry = *slot.entry.load(std::memory_order_acquire);
    if (entry.ready[kind].load(std::memory_order_acquire)) return true;
    std::lock_guard<std::mutex> lock(tablebaseMutex);
    if (entry.ready[kind].load(std::memory_order_acquire)) return true;
    // Once a mapping has failed for this slot's key, the table is never retried. The slot of the
    // colour-mirrored key keeps its own flag.
    if (slot.dropped.load(std::memory_order_relaxed)) return false;
    // The colour flag is set when the probing key is the entry's mirrored one.
    std::string name = tablebaseMaterialName(pos, key != entry.key);
    if (!mapTablebase(entry, name, kind)) {
        slot.dropped.store(true, std::memory_order_release);
        return false;
    }
    entry.ready[kind].store(true, std::memory_order_release);
    return true;
}

bool mapTablebase(TablebaseEntry& entry, const std::string& name, TableKind kind) {
    platform::MappedFile file;
    platform::SystemError error;
    platform::MapStatus status = platform::MapStatus::NotFound;
    for (const std::string& directory : tablebaseDirectories) {
        status = platform::mapFileReadOnly(pathOf(directory, name, TableSuffix[kind]), file, error);
        // The first directory where the file is anything but NotFound decides, including a failed
        // mapping.
        if (status != platform::MapStatus::NotFound) break;
    }
    if (status == platform::MapStatus::NotFound) return false;
    if (status == platform::MapStatus::Failed) {
        // A refused mapping costs this table only; the search goes on without it.
        reportError(systemErrorText(error, "%s failed, error = %lu.\n") +
                    "Could not map " + name + TableSuffix[kind] + " into memory.\n");
        return false;
    }
    // The first 4 bytes are read little-endian and compared with the magic for this kind.
    bool magicOk = file.size >= 4 && (uint32_t(file.data[0]) | uint32_t(file.data[1]) << 8 |
                                      uint32_t(file.data[2]) << 16 | uint32_t(file.data[3]) << 24) == TableMagic[kind];
    std::unique_ptr<TableDecoding> decoding;
    if (magicOk) decoding = setupTableDecoding(file.data, file.size, kind, entry.material, entry.symmetric);
    // A bad magic or a layout that setupTableDecoding rejects leaves nothing kept: the mapping is
    // undone.
    if (!decoding) {
        reportError("Corrupted table.\n");
        platform::SystemError unmapError;
        if (!platform::unmapFile(file, unmapError))
            reportError(systemErrorText(unmapError, "%s failed, error code %lu\n"));
        return false;
    }
    // The caller sets the ready flag with release only after both fields are stored, so lock-free
    // readers see them filled.
    entry.view[kind] = file;
    entry.decoding[kind] = std::move(decoding);
    return true;
}

void releaseTablebaseEntry(TablebaseEntry& entry) {
    for (int kind = 0; kind < 3; kind++) {
        if (!entry.ready[kind].load(std::memory_order_acquire)) continue;
        platform::SystemError error;
        if (!platform::unmapFile(entry.view[kind], error))
            reportError(systemErrorText(error, "%s failed, error code %lu\n"));
        entry.decoding[kind].reset();
        // The flag is cleared last, after the unmap and the reset.
        entry.ready[kind].store(false, std::memory_order_release);
    }
}
