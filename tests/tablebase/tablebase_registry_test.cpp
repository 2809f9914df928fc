// Finding, registering and mapping tablebase files: directory lists, counts,
// the messages for bad files, damaged tables and the registry after a table
// has failed.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <tuple>
#include <random>

#include "tablebase/tablebase_probe.h"
#include "tablebase/tablebase_registry.h"
#include "tests/tablebase/tablebase_test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace tbtest;
namespace fs = std::filesystem;

// Writes a file of `size` zero bytes whose first four bytes hold `magic`, lowest byte first, so
// 0x12345678 gives 78 56 34 12. The loop stops at `size`, so a size of 0 writes an empty file. The
// tests treat 16, 80 and 144 bytes as complete sizes and 17 and 64 as incomplete ones.
void writeFile(const fs::path& path, size_t size, uint32_t magic = 0) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < 4 && i < size; i++) bytes[i] = char(magic >> (8 * i));
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // whole before the registry looks at it.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Links one real test table into the scratch directory, so a test can register exactly the tables
// it chooses while the bytes are read from the shared copy.
void linkTable(const ScratchDirectory& dir, const std::string& file) {
    fs::create_symlink(fs::path(testTablesDirectory()) / file, dir.path / file);
}

// Turns a name such as "KQvKR" into counts per colour and piece: letters before the 'v' count for
// colour 0 and letters after it for colour 1. The index is the letter's place in " PNBRQK", so
// KQvKR sets count[0][6], count[0][5], count[1][6] and count[1][4] to 1. Names are expected to
// hold only these letters and one 'v'.
MaterialCounts countsOf(const std::string& name) {
    MaterialCounts m;
    int colour = 0;
    const std::string letters = " PNBRQK";
    for (char c : name) {
        if (c == 'v') colour = 1;
        else m.count[colour][letters.find(c)]++;
    }
    return m;
}

// With `swap` the key is computed for the same counts with the colours exchanged; both keys lead
// to the same registry entry.
TablebaseKey keyOf(const std::string& name, bool swap = false) { return tablebaseKeyOfCounts(countsOf(name), swap); }

// The generator is seeded afresh on each call, so repeated calls with the same arguments give the
// same position, and a test can probe one position again after changing the files.
ProbePosition positionOf(const std::string& name, bool swap, uint64_t seed = 1) {
    std::mt19937_64 random(seed);
    return randomPosition(name, swap, true, random);
}

struct Captured {
    std::string out, err;
};
// Both streams are captured before `f` runs, so anything the registry prints to either is
// collected instead of reaching the test log.
template <typename F>
Captured capture(F&& f) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    Captured c;
    c.err = testing::internal::GetCapturedStderr();
    c.out = testing::internal::GetCapturedStdout();
    return c;
}

TEST(TablebaseRegistry, EveryMaterialNameRegistersFromDummyFiles) {
    ScratchDirectory dir("all");
    const auto& names = tablebaseMaterialNames();
    for (size_t i = 0; i < names.size(); i++) {
        // Every name gets a zero-filled WDL file, every third name a DTZ file and every fifth a
        // DTM file, so the flags checked below differ from name to name.
        writeFile(dir.path / (names[i] + ".rtbw"), 16);
        if (i % 3 == 0) writeFile(dir.path / (names[i] + ".rtbz"), 80);
        if (i % 5 == 0) writeFile(dir.path / (names[i] + ".rtbm"), 144);
    }
    Captured c = capture([&] { EXPECT_TRUE(initTablebases(dir.str())); });
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(c.out, "");
    // The largest material in the name list has seven men, so registering every name must raise
    // the maximum to 7.
    EXPECT_EQ(tablebaseMaxPieces, 7);
    EXPECT_EQ(registeredTablebaseCount(false), PawnlessEntryCount);
    EXPECT_EQ(registeredTablebaseCount(true), PawnEntryCount);
    for (size_t i = 0; i < names.size(); i++) {
        for (bool swap : {false, true}) {
            RegistrySlot* slot = findTablebaseSlot(keyOf(names[i], swap));
            ASSERT_NE(slot, nullptr) << names[i];
            // The entry is reached through an atomic pointer. Its key is the unswapped key
            // whichever of the two keys found the slot.
            const TablebaseEntry& e = *slot->entry.load();
            EXPECT_EQ(e.key, keyOf(names[i]));
            EXPECT_EQ(e.men, int(names[i].size()) - 1);
            EXPECT_EQ(e.hasDtz, i % 3 == 0) << names[i];
            EXPECT_EQ(e.hasDtm, i % 5 == 0) << names[i];
        }
    }
    const TablebaseEntry& krrvk = *findTablebaseSlot(keyOf("KRRvK"))->entry.load();
    EXPECT_TRUE(krrvk.twoKingEncoding);
    EXPECT_FALSE(findTablebaseSlot(keyOf("KQvKR"))->entry.load()->twoKingEncoding);
    const TablebaseEntry& kppvkp = *findTablebaseSlot(keyOf("KPPvKP"))->entry.load();
    EXPECT_EQ(kppvkp.pawns[0], 1);  // Black, with fewer pawns, leads
    EXPECT_EQ(kppvkp.pawns[1], 2);
    EXPECT_TRUE(findTablebaseSlot(keyOf("KRvKR"))->entry.load()->symmetric);
}

TEST(TablebaseRegistry, EmptyListsRegisterNothingAndReleaseTheLastList) {
    ScratchDirectory dir("empty");
    writeFile(dir.path / "KQvK.rtbw", 16);
    // Each round first registers a real table, so every path list must drop a previous
    // registration rather than merely find nothing.
    for (const char* paths : {"", "<empty>", ";", ";;"}) {
        initTablebases(dir.str());
        ASSERT_EQ(tablebaseMaxPieces, 3);
        initTablebases(paths);
        EXPECT_EQ(tablebaseMaxPieces, 0) << paths;
        EXPECT_EQ(findTablebaseSlot(keyOf("KQvK")), nullptr) << paths;
    }
}

TEST(TablebaseRegistry, DirectoryListsSkipEmptyEntriesAndSearchInOrder) {
    ScratchDirectory a("a"), b("b");
    writeFile(a.path / "KRvK.rtbw", 16);
    writeFile(b.path / "KQvK.rtbw", 16);
    writeFile(b.path / "KRvK.rtbz", 16);
    // The doubled and trailing separators must add no empty directories. KRvK's DTZ file lies only
    // in the second directory, while its WDL file lies in the first.
    initTablebases(a.str() + ";;" + b.str() + ";");
    EXPECT_EQ(tablebaseDirectories, (std::vector<std::string>{a.str(), b.str()}));
    EXPECT_NE(findTablebaseSlot(keyOf("KQvK")), nullptr);
    ASSERT_NE(findTablebaseSlot(keyOf("KRvK")), nullptr);
    EXPECT_TRUE(findTablebaseSlot(keyOf("KRvK"))->entry.load()->hasDtz);  // found in the second directory
}

TEST(TablebaseRegistry, LongDirectoryNamesWork) {
    ScratchDirectory dir("long");
    fs::path deep = dir.path;
    // Twelve components of 60 letters each add more than 720 characters, and the assertion below
    // confirms that the whole path is past 700.
    for (int i = 0; i < 12; i++) deep /= std::string(60, char('a' + i));
    fs::create_directories(deep);
    ASSERT_GT(deep.string().size(), 700u);
    fs::create_symlink(fs::path(testTablesDirectory()) / "KQvK.rtbw", deep / "KQvK.rtbw");
    initTablebases(deep.string());
    EXPECT_EQ(tablebaseMaxPieces, 3);
    // `success` starts at 1, so the check after the probe shows the probe did not set it to 0.
    ProbeSuccess success = 1;
    EXPECT_EQ(probeTable(positionOf("KQvK", false), 0, success, Wdl), 2);
    EXPECT_EQ(success, 1);
}

TEST(TablebaseRegistry, FilesOfTheWrongSizeAreReportedAndLeftOut) {
    ScratchDirectory dir("size");
    // A 17-byte WDL file keeps KRvK out entirely. A 64-byte DTZ file is reported, but KQvK still
    // registers without DTZ. KBvK's lone DTZ file draws no message.
    writeFile(dir.path / "KRvK.rtbw", 17);
    writeFile(dir.path / "KQvK.rtbw", 16);
    writeFile(dir.path / "KQvK.rtbz", 64);
    writeFile(dir.path / "KBvK.rtbz", 16);  // no WDL file: never looked at
    Captured c = capture([&] { initTablebases(dir.str()); });
    // Each message goes to stderr plain and to stdout behind "info string ". The expected order,
    // KQvK before KRvK, is part of the check.
    EXPECT_EQ(c.err, "Incomplete tablebase file KQvK.rtbz\nIncomplete tablebase file KRvK.rtbw\n");
    EXPECT_EQ(c.out, "info string Incomplete tablebase file KQvK.rtbz\n"
                     "info string Incomplete tablebase file KRvK.rtbw\n");
    EXPECT_EQ(findTablebaseSlot(keyOf("KRvK")), nullptr);
    EXPECT_EQ(findTablebaseSlot(keyOf("KBvK")), nullptr);
    ASSERT_NE(findTablebaseSlot(keyOf("KQvK")), nullptr);
    EXPECT_FALSE(findTablebaseSlot(keyOf("KQvK"))->entry.load()->hasDtz);
    EXPECT_EQ(tablebaseMaxPieces, 3);
}

#ifndef _WIN32
// A FIFO in a table's place is no table, and looking for tables does not wait
// on it for a writer.
TEST(TablebaseRegistry, AFifoInATablesPlaceIsPassedOverAtOnce) {
    ScratchDirectory dir("fifo");
    linkTable(dir, "KRvK.rtbw");
    const std::string fifo = (dir.path / "KQvK.rtbw").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Registering runs on its own thread, so a registration that blocks on the FIFO shows up as a
    // timeout instead of hanging the test.
    auto registering = std::async(std::launch::async, [&] { initTablebases(dir.str()); });
    if (registering.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "registering waits on the FIFO";
        // Opening the write end without blocking releases a reader stuck in its open of the FIFO,
        // and closing it at once gives that reader end of file, so get() below can return.
        int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    }
    registering.get();
    EXPECT_EQ(findTablebaseSlot(keyOf("KQvK")), nullptr);
    EXPECT_NE(findTablebaseSlot(keyOf("KRvK")), nullptr);
    EXPECT_EQ(tablebaseMaxPieces, 3);
}

// What is at a table's name but is no file that can be read (a folder, a
// file without read access) is named as a table cut short is, and left out.
// A caller that takes the lines gets each once, and nothing is printed.
TEST(TablebaseRegistry, TablesThatCannotBeReadAreNamed) {
    ScratchDirectory dir("unreadable");
    linkTable(dir, "KRvK.rtbw");
    fs::create_directories(dir.path / "KQvK.rtbw");
    // The superuser can read a file of mode 000, so KBvK then registers and is not named.
    const bool root = geteuid() == 0;  // the superuser reads a file without read access
    writeFile(dir.path / "KBvK.rtbw", 16);
    fs::permissions(dir.path / "KBvK.rtbw", fs::perms::none);
    std::string named = root ? "Incomplete tablebase file KQvK.rtbw\n"
                             : "Incomplete tablebase file KQvK.rtbw\nIncomplete tablebase file KBvK.rtbw\n";
    Captured c = capture([&] { initTablebases(dir.str()); });
    EXPECT_EQ(c.err, named);
    EXPECT_EQ(findTablebaseSlot(keyOf("KQvK")), nullptr);
    if (!root) {
        EXPECT_EQ(findTablebaseSlot(keyOf("KBvK")), nullptr);
    }
    EXPECT_NE(findTablebaseSlot(keyOf("KRvK")), nullptr);

    std::vector<std::string> faults;
    // When a list is passed, the messages go into it instead of to stdout or stderr. The list must
    // hold each line once, in the same order as before.
    c = capture([&] { initTablebases(dir.str(), &faults); });
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(c.out, "");
    std::string handed;
    for (const std::string& fault : faults) handed += fault + "\n";
    EXPECT_EQ(handed, named);
    // Gives the file its access back before the scratch directory is removed.
    fs::permissions(dir.path / "KBvK.rtbw", fs::perms::owner_all);
}
#endif

TEST(TablebaseRegistry, MaximumComesFromWdlFilesAlone) {
    ScratchDirectory dir("dtm");
    linkTable(dir, "KQvK.rtbw");
    linkTable(dir, "KQvK.rtbz");
    // DTM and DTZ files of a five-man material without its WDL file must not raise the maximum
    // above KQvK's three men.
    writeFile(dir.path / "KQRvKR.rtbm", 16);
    writeFile(dir.path / "KQRvKR.rtbz", 16);
    initTablebases(dir.str());
    EXPECT_EQ(tablebaseMaxPieces, 3);
    for (bool swap : {false, true}) {
        ProbeSuccess success = 1;
        EXPECT_EQ(probeWdl(positionOf("KQvK", swap), success), swap ? -2 : 2);  // the queen's side to move
        EXPECT_NE(success, 0);
    }
}

TEST(TablebaseRegistry, WrongMagicFailsOncePerKeyWithAMessage) {
    ScratchDirectory dir("magic");
    // The bytes after the wrong magic are zero, and 80 bytes is a size the registry accepts, so
    // the failure comes only when the file is first probed.
    writeFile(dir.path / "KQvKR.rtbw", 80, 0x12345678);
    initTablebases(dir.str());
    ProbePosition asNamed = positionOf("KQvKR", false), swapped = positionOf("KQvKR", true);
    ProbeSuccess success = 1;
    Captured c = capture([&] { probeTable(asNamed, 0, success, Wdl); });
    EXPECT_EQ(success, 0);
    EXPECT_EQ(c.err, "Corrupted table.\n");
    // A table that failed is dropped from the registry under the key that reached it.
    EXPECT_EQ(findTablebaseSlot(keyOf("KQvKR")), nullptr);
    // The same key fails at once, even with a good file in place now.
    fs::remove(dir.path / "KQvKR.rtbw");
    linkTable(dir, "KQvKR.rtbw");
    success = 1;
    c = capture([&] { probeTable(asNamed, 0, success, Wdl); });
    EXPECT_EQ(success, 0);
    EXPECT_EQ(c.err, "");
    // The other colours reach the material through its other key and try the file again.
    success = 1;
    // The swapped key was never dropped, so this probe opens the file again, now the real table,
    // and must succeed with a WDL value from -2 to 2.
    int v = probeTable(swapped, 0, success, Wdl);
    EXPECT_EQ(success, 1);
    EXPECT_GE(v, -2);
    EXPECT_LE(v, 2);
}

TEST(TablebaseRegistry, AFailedTableDoesNotHideOtherTables) {
    ScratchDirectory dir("chain");
    const auto& names = tablebaseMaterialNames();
    for (const std::string& name : names) writeFile(dir.path / (name + ".rtbw"), 16);
    initTablebases(dir.str());
    // Two keys with the same home slot: the later one sits past the earlier in its chain.
    std::map<uint64_t, std::pair<std::string, bool>> firstAtHome;
    std::string blockerName, laterName;
    bool blockerSwap = false, laterSwap = false;
    for (const std::string& name : names) {
        for (bool swap : {false, true}) {
            TablebaseKey key = keyOf(name, swap);
            // A material whose swapped key equals its own key, such as KRvKR, has only one key and
            // is counted once.
            if (swap && key == keyOf(name)) continue;
            // The first key that lands on a home slot already taken becomes `later`, and the key
            // found there becomes the blocker. Only the first such pair is kept.
            auto [it, fresh] = firstAtHome.try_emplace(key >> 52, name, swap);
            if (!fresh && blockerName.empty()) {
                std::tie(blockerName, blockerSwap) = it->second;
                laterName = name;
                laterSwap = swap;
            }
        }
    }
    ASSERT_FALSE(blockerName.empty());
    ProbeSuccess success = 1;
    // All files are zero-filled with a zero magic, so probing the blocker fails and drops it. The
    // later key must stay reachable after that removal.
    Captured c = capture([&] { probeTable(positionOf(blockerName, blockerSwap), 0, success, Wdl); });
    EXPECT_EQ(success, 0);
    EXPECT_EQ(c.err, "Corrupted table.\n");
    EXPECT_EQ(findTablebaseSlot(keyOf(blockerName, blockerSwap)), nullptr);
    EXPECT_NE(findTablebaseSlot(keyOf(laterName, laterSwap)), nullptr) << blockerName << " hides " << laterName;
}

TEST(TablebaseRegistry, ATableThatCannotBeMappedFailsWithoutEndingTheProgram) {
    ScratchDirectory dir("unmappable");
    writeFile(dir.path / "KQvK.rtbw", 16);
    linkTable(dir, "KRvK.rtbw");
    initTablebases(dir.str());
    // The file is emptied after it has been registered, so mapping finds nothing while KRvK stays
    // usable.
    writeFile(dir.path / "KQvK.rtbw", 0);  // changed after registration: nothing to map
    ProbeSuccess success = 1;
    Captured c = capture([&] { probeTable(positionOf("KQvK", false), 0, success, Wdl); });
    EXPECT_EQ(success, 0);
    EXPECT_NE(c.err.find("failed, error = "), std::string::npos) << c.err;
    EXPECT_NE(c.err.find("Could not map KQvK.rtbw into memory.\n"), std::string::npos) << c.err;
    success = 1;
    EXPECT_EQ(probeTable(positionOf("KRvK", false), 0, success, Wdl), 2);
    EXPECT_EQ(success, 1);
    // A file that vanished after registration fails quietly.
    fs::remove(dir.path / "KQvK.rtbw");
    initTablebases(dir.str());
    // Once a file vanishes after registration, the probe fails without any message and the table
    // is dropped.
    fs::remove(dir.path / "KRvK.rtbw");
    success = 1;
    c = capture([&] { probeTable(positionOf("KRvK", false), 0, success, Wdl); });
    EXPECT_EQ(success, 0);
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(findTablebaseSlot(keyOf("KRvK")), nullptr);
}

TEST(TablebaseRegistry, ReinitialisingReleasesTheMappedTables) {
    ScratchDirectory dir("again");
    linkTable(dir, "KQvK.rtbw");
    initTablebases(dir.str());
    ProbeSuccess success = 1;
    EXPECT_EQ(probeTable(positionOf("KQvK", false), 0, success, Wdl), 2);
    // ready[Wdl] is set after the first probe maps the table. Registering again clears it, and the
    // next probe maps the table again and gives the same value.
    EXPECT_TRUE(findTablebaseSlot(keyOf("KQvK"))->entry.load()->ready[Wdl].load());
    initTablebases(dir.str());
    EXPECT_FALSE(findTablebaseSlot(keyOf("KQvK"))->entry.load()->ready[Wdl].load());
    EXPECT_EQ(probeTable(positionOf("KQvK", false), 0, success, Wdl), 2);
    EXPECT_EQ(success, 1);
}

// Damaged copies of real tables: whatever the bytes, a probe answers a value in
// range or no result, and never reads outside the file.
TEST(TablebaseRegistry, DamagedTablesGiveNoResultInsteadOfReadingOutside) {
    struct Case {
        const char* table;
        TableKind kind;
    } cases[] = {{"KQvKR", Wdl}, {"KQvKR", Dtz}, {"KPvKP", Wdl}, {"KRRvK", Dtz}};
    // The fixed seed makes every damaged file and probed position the same from run to run.
    std::mt19937_64 random(99);
    for (const Case& c : cases) {
        std::string file = std::string(c.table) + TableSuffix[c.kind];
        std::ifstream in(fs::path(testTablesDirectory()) / file, std::ios::binary);
        std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Files above 200 bytes leave room for the 64-byte cut and for the changes made in the
        // first 124 bytes.
        ASSERT_GT(original.size(), 200u) << file;
        for (int round = 0; round < 60; round++) {
            ScratchDirectory dir("damaged");
            std::string bytes = original;
            if (round == 0) {
                bytes.resize(bytes.size() - 64);  // truncated, still of a complete-looking size
            } else {
                int changes = 1 + int(random() % 4);
                for (int i = 0; i < changes; i++) {
                    // Odd rounds change bytes 4 to 123, near the header. Even rounds change any
                    // byte from 4 to the last. The first four bytes are never changed, so the
                    // magic stays good and the damage is met by the reading code.
                    size_t at = 4 + random() % (round % 2 ? 120 : bytes.size() - 4);
                    bytes[at] = char(random());
                }
            }
            std::ofstream(dir.path / file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            // A DTZ file registers only beside a WDL file, so a zero-filled 16-byte WDL file is
            // put next to it.
            if (c.kind == Dtz) writeFile(dir.path / (std::string(c.table) + ".rtbw"), 16);
            Captured out = capture([&] {
                initTablebases(dir.str());
                for (int i = 0; i < 40; i++) {
                    ProbePosition p = randomPosition(c.table, i % 2, i % 4 < 2, random);
                    ProbeSuccess success = 1;
                    int v = probeTable(p, 2, success, c.kind);
                    // Only WDL values are checked for range; for DTZ the test requires only that
                    // probing finishes.
                    if (success == 1 && c.kind == Wdl) {
                        EXPECT_TRUE(v >= -2 && v <= 2) << file << " " << v;
                    }
                }
            });
            if (round == 0) {
                // Seventeen characters is the length of "Corrupted table.\n", and the cut table
                // must report it first.
                EXPECT_EQ(out.err.substr(0, 17), "Corrupted table.\n") << file;
            }
        }
    }
}

}  // namespace
