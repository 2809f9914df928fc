// Automatic matches: the match tool's command line, the results table and its
// Elo estimate from a fixed game file, the scans over numbered match files,
// failed or refused matches that never count, the import and joining of match
// games, and one whole Auto Learn cycle with the real match tool and trainer.
#include "training/automatic_matches.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/file_size_limit.h"
#endif

#include "chess/program_directory.h"
#include "engine/settings.h"
#include "platform/command_script.h"
#include "platform/platform.h"
#include "tests/eval/net_test_support.h"
#include "tests/training/batch_script_lock.h"
#include "tests/training/training_test_support.h"
#include "training/file_tools.h"
#include "training/training_controller.h"
#include "training/training_log.h"

using namespace training_test;

namespace {

// Four games of VelkinDev: a win in 60 plies, a win in 90, a draw and a loss
// in 110. By hand: p = (2 + 0.5) / 4 = 0.625, Elo = -173.71779 * ln(0.6) = 88.7.
const char* const fixedMatchGames = R"([White "VelkinDev"]
[Black "Fairy-Max"]
[Round "1"]
[Result "1-0"]
[TimeControl "3+0.02"]
[PlyCount "60"]

1. e4 e5 1-0

[White "Fairy-Max"]
[Black "VelkinDev"]
[Round "1"]
[Result "0-1"]
[TimeControl "3+0.02"]
[PlyCount "90"]

1. e4 e5 0-1

[White "VelkinDev"]
[Black "Fairy-Max"]
[Round "2"]
[Result "1/2-1/2"]
[TimeControl "3+0.02"]
[PlyCount "100"]

1. e4 e5 1/2-1/2

[White "Fairy-Max"]
[Black "VelkinDev"]
[Round "2"]
[Result "1-0"]
[TimeControl "3+0.02"]
[PlyCount "110"]

1. e4 e5 1-0

)";

const char* const fixedResultLine =
    "VelkinDev - Fairy-Max @ 3+0.02 \t( 88.7 elo ) \t+2 \t-1 \t=1 \t62.5% \t=25.0%\t +1, 1, 2, 2\t -0, 0, 0, 1\r\n";

// Two games of a real match, with the engines' scores in their comments.
std::string realMatchGames() { return readText(std::string(VELKIN_SOURCE_DIR) + "/tests/training/match_games.pgn"); }

// Every match test works in a folder whose name holds an apostrophe, as a
// trainer's or the program's folder may ("/tmp/o'brien/..."): the match tool,
// its games and the trainer are all found there.
class MatchTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        scratch = dir;
        dir /= "o'brien";
        fs::create_directories(dir);
        savedDirectory = platform::currentDirectory();
        ASSERT_TRUE(platform::changeDirectory(dir.string()));
        fs::create_directories(dir / "Training/pgn");
        fs::create_directories(dir / "Training/epd");
        root = dir.string() + "/";
        logClear();
        setTrainingLogDisplay([this](const std::string& text) { shown = text; });
    }
    void TearDown() override {
        setTrainingLogDisplay({});
        platform::changeDirectory(savedDirectory);
        dir = scratch;
        ScratchDirTest::TearDown();
    }
    void writeMatch(int index, const std::string& games) {
        file("Training/pgn/autoMatch" + std::to_string(index) + ".pgn", games);
    }
    // A stand-in for the match tool: records its arguments, then writes the
    // games file named after -pgnout (when given games, an empty text making
    // an empty file; none when null), complains on its error output (when
    // given a complaint), stalls for a minute after it wrote "started" (when
    // asked to, as a long match does) and ends with status.
    MatchTools fakeTool(const char* games, int status, const std::string& complaint = "", bool stalls = false) {
        std::string fixture = file("fixture.pgn", games ? games : "");
        std::string script = "#!/bin/sh\necho \"$@\" >> " + platform::quotedArgument(root + "calls.txt") + "\n";
        if (games)
            script += "while [ $# -gt 0 ]; do [ \"$1\" = -pgnout ] && cp " + platform::quotedArgument(fixture) +
                      " \"$2\"; shift; done\n";
        if (!complaint.empty()) script += "echo '" + complaint + "' >&2\n";
        if (stalls) script += "echo > " + platform::quotedArgument(root + "started") + "; sleep 60\n";
        script += "exit " + std::to_string(status) + "\n";
        std::string tool = file("tool.sh", script);
        fs::permissions(tool, fs::perms::owner_all);
        return {tool, root, "/tb"};
    }
    std::vector<std::string> toolCalls() { return readLines(root + "calls.txt"); }

    BatchScriptLock batchLock;
    fs::path scratch;
    std::string savedDirectory;
    std::string root;
    std::string shown;  // what the log display showed last
};

}  // namespace

TEST(MatchCommandLine, IsBuiltPieceByPieceWithEveryPathAndNameQuoted) {
    const MatchTools tools{"C:/Cute Chess/cutechess-cli", "D:/Trainer/", "D:/Syzygy"};
    const std::string tail =
        " -concurrency 15 -pgnout \"D:/Trainer/Training/pgn/autoMatch3.pgn\""
        " -ratinginterval 10 -draw movenumber=50 movecount=3 score=3 -tb \"D:/Syzygy\"";
    const struct {
        const char* openings;
        bool chess960;
        int32_t rounds;
        std::string expected;
    } cases[] = {
        {"noob_4moves.pgn", false, 1000,
         "\"C:/Cute Chess/cutechess-cli\" -engine conf=\"VelkinDev\" tc=0/0:03+0.02 proto=uci "
         " -openings file=\"D:/Trainer/Openingbook/noob_4moves.pgn\" format=pgn order=random"
         " -engine conf=\"Fairy-Max\" tc=0/0:03+0.02 -repeat -games 2 -rounds 1000" + tail},
        {"RookEndgameBook", false, 0,
         "\"C:/Cute Chess/cutechess-cli\" -engine conf=\"VelkinDev\" tc=0/0:03+0.02 proto=uci "
         " -openings file=\"D:/Trainer/Openingbook/RookEndgameBook\" format=RookEndgameBook order=random"
         " -engine conf=\"Fairy-Max\" tc=0/0:03+0.02 -repeat -games 2 -rounds 0" + tail},
        {"noob_4moves.pgn", true, -5,
         "\"C:/Cute Chess/cutechess-cli\" -engine conf=\"VelkinDev\" tc=0/0:03+0.02 proto=uci "
         "-variant fischerandom -engine conf=\"Fairy-Max\" tc=0/0:03+0.02 -repeat -games 2 -rounds -5" + tail},
    };
    for (const auto& c : cases) {
        AutoMatchSettings settings;
        settings.openingsFile = c.openings;
        settings.chess960 = c.chess960;
        settings.rounds = c.rounds;
        settings.matchCount = 3;
        EXPECT_EQ(matchCommandLine(settings, "Fairy-Max", tools), c.expected) << c.openings;
        EXPECT_EQ(unsafeMatchSetting(settings, "Fairy-Max", tools), "");
    }
    // An apostrophe is plain text inside the double quotes.
    AutoMatchSettings settings;
    const MatchTools apostrophes{"/tmp/o'brien/cutechess-cli", "/tmp/o'brien/", "/tmp/o'brien/syzygy"};
    EXPECT_EQ(unsafeMatchSetting(settings, "O'Fairy", apostrophes), "");
    std::string line = matchCommandLine(settings, "O'Fairy", apostrophes);
    EXPECT_EQ(line.substr(0, 29), "\"/tmp/o'brien/cutechess-cli\" ");
    EXPECT_NE(line.find(" -engine conf=\"O'Fairy\" "), std::string::npos) << line;
    EXPECT_NE(line.find(" -pgnout \"/tmp/o'brien/Training/pgn/autoMatch0.pgn\" "), std::string::npos) << line;
}

TEST(MatchCommandLine, TablebasesOnlyWhereADirectoryIsThere) {
    // The workbench's own directory is a developer's drive; the engine's
    // Syzygy path stands in when that is missing, and nothing when neither is.
    std::string saved = getSetting(activeSettings, "SyzygyPath");
    const std::string tables = std::string(VELKIN_TESTDATA) + "/syzygy";
    setSetting(activeSettings, "SyzygyPath", tables + ";/elsewhere");
    EXPECT_EQ(matchTablebaseDirectory(), tables);
    setSetting(activeSettings, "SyzygyPath", "/no/such/tables");
    EXPECT_EQ(matchTablebaseDirectory(), "");
    setSetting(activeSettings, "SyzygyPath", saved);

    AutoMatchSettings settings;
    std::string line = matchCommandLine(settings, "Fairy-Max", MatchTools{"cutechess-cli", "/trainer/", ""});
    EXPECT_EQ(line.find("-tb"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 7), "score=3") << line;
}

// What the command processor cannot quote, and the unquoted pieces (the time
// control and the openings' format) with anything but plain characters.
TEST(MatchCommandLine, SettingsThatCannotStandInTheCommandAreNamed) {
    const struct {
        const char* what;
        void (*spoil)(AutoMatchSettings&, std::string&, MatchTools&);
    } cases[] = {
        {"opponent", [](AutoMatchSettings&, std::string& o, MatchTools&) { o = std::string("Fai\0ry", 6); }},
        {"time control", [](AutoMatchSettings& s, std::string&, MatchTools&) { s.timeControl = "40/60 -debug"; }},
        {"time control", [](AutoMatchSettings& s, std::string&, MatchTools&) { s.timeControl = "40/60;reboot"; }},
        {"openings file", [](AutoMatchSettings& s, std::string&, MatchTools&) { s.openingsFile = "a.pgn;rm x"; }},
        {"openings file", [](AutoMatchSettings& s, std::string&, MatchTools&) { s.openingsFile = "a.p'gn"; }},
        {"trainer root", [](AutoMatchSettings&, std::string&, MatchTools& t) { t.trainerRoot = std::string("/\0", 2); }},
    };
    for (const auto& c : cases) {
        AutoMatchSettings settings;
        std::string opponent = "Fairy-Max";
        MatchTools tools{"/usr/bin/cutechess-cli", "/trainer/", "/tb"};
        c.spoil(settings, opponent, tools);
        EXPECT_NE(unsafeMatchSetting(settings, opponent, tools).find(std::string("the ") + c.what), std::string::npos)
            << c.what;
    }
}

TEST(MatchScore, EloEstimateOfTheScore) {
    const struct {
        int32_t wins, draws, losses;
        float elo, scorePercent, drawPercent;
    } cases[] = {
        {3, 0, 1, 190.8f, 75.0f, 0.0f},
        {1, 2, 1, 0.0f, 50.0f, 50.0f},
        {5, 0, 0, std::numeric_limits<float>::infinity(), 100.0f, 0.0f},
        {0, 0, 4, -std::numeric_limits<float>::infinity(), 0.0f, 0.0f},
        {0, 0, 0, 0.0f, 0.0f, 0.0f},
        {1, 0, 3, -190.8f, 25.0f, 0.0f},
    };
    for (const auto& c : cases) {
        MatchScore score = matchScoreOf(c.wins, c.draws, c.losses);
        if (std::isinf(c.elo))
            EXPECT_EQ(score.elo, c.elo) << c.wins << " " << c.draws << " " << c.losses;
        else
            EXPECT_NEAR(score.elo, c.elo, 0.05f) << c.wins << " " << c.draws << " " << c.losses;
        EXPECT_FLOAT_EQ(score.scorePercent, c.scorePercent);
        EXPECT_FLOAT_EQ(score.drawPercent, c.drawPercent);
    }
}

// A file without games, and an even score, whose Elo of -173.7 x ln 1 is
// negative zero, both show 0.0; a match lost or won whole shows an unbounded
// Elo, never the 0.0 of equal strength.
TEST_F(MatchTest, ResultsTableOfAFixedGameFileMatchesTheHandComputation) {
    const std::string games = fixedMatchGames;
    const std::string firstGame = games.substr(0, games.find("[White", 1)), lastGame = games.substr(games.rfind("[White"));
    writeMatch(0, fixedMatchGames);
    writeMatch(1, "");
    writeMatch(2, firstGame + lastGame);
    writeMatch(3, lastGame);
    writeMatch(4, firstGame);
    AutoMatchSettings settings;
    showMatchResults(settings);
    EXPECT_EQ(settings.matchCount, 5);
    EXPECT_EQ(trainingLogText(),
              std::string("0. ") + fixedResultLine +
                  "1.  -  @  \t( 0.0 elo ) \t+0 \t-0 \t=0 \t0.0% \t=0.0%\t +0, 0, 0, 0\t -0, 0, 0, 0\r\n"
                  "2. VelkinDev - Fairy-Max @ 3+0.02 \t( 0.0 elo ) \t+1 \t-1 \t=0 \t50.0% \t=0.0%\t +1, 1, 1, 1\t "
                  "-0, 0, 0, 1\r\n"
                  "3. VelkinDev - Fairy-Max @ 3+0.02 \t( -inf elo ) \t+0 \t-1 \t=0 \t0.0% \t=0.0%\t +0, 0, 0, 0\t "
                  "-0, 0, 0, 1\r\n"
                  "4. VelkinDev - Fairy-Max @ 3+0.02 \t( +inf elo ) \t+1 \t-0 \t=0 \t100.0% \t=0.0%\t +1, 1, 1, 1\t "
                  "-0, 0, 0, 0\r\n");
}

TEST_F(MatchTest, AGapInTheMatchFilesEndsEveryScan) {
    for (int i : {0, 1, 3}) writeMatch(i, realMatchGames());
    AutoMatchSettings settings;
    EXPECT_EQ(countMatchFiles(settings), 2);
    EXPECT_EQ(listMatchEpdFiles(settings), (std::vector<std::string>{"autoMatch0.epd", "autoMatch1.epd"}));
    settings.matchCount = 3;
    EXPECT_EQ(listMatchEpdFiles(settings).size(), 4u);
    importMatches(settings, false);
    EXPECT_TRUE(fs::exists("Training/epd/autoMatch0.epd"));
    EXPECT_TRUE(fs::exists("Training/epd/autoMatch1.epd"));
    EXPECT_FALSE(fs::exists("Training/epd/autoMatch3.epd"));
    EXPECT_FALSE(readLines("Training/epd/autoMatch0.epd").empty());
    EXPECT_NE(shown.find("Imported 2 matches."), std::string::npos) << shown;
}

// Match files that give nothing are named with the reason and not counted:
// an empty one, one without a game and one whose only game is too short to
// give a position. The count stays that of the sets made or up to date, by a
// forced import and by one that finds the good set current.
TEST_F(MatchTest, ImportCountsOnlyTheMatchesItImportedAndNamesTheOthers) {
    writeMatch(0, realMatchGames());
    writeMatch(1, "");
    writeMatch(2, "[White \"VelkinDev\"]\n[Black \"Fairy-Max\"]\n[Result \"1-0\"]\n\n1. e4 e5 2. Qh9 1-0\n");
    writeMatch(3, "\n  \n");
    for (bool force : {false, true, false}) {
        AutoMatchSettings settings;
        importMatches(settings, force);
        const std::string& log = trainingLogText();
        for (const char* line : {"Training/pgn/autoMatch1.pgn is not imported: it is empty\r\n",
                                 "Failed to load pgn - Training/pgn/autoMatch2.pgn: ",
                                 "Training/pgn/autoMatch2.pgn is not imported: no position set is written from it\r\n",
                                 "Training/pgn/autoMatch3.pgn is not imported: it holds no game\r\n"})
            EXPECT_NE(log.find(line), std::string::npos) << force << " " << line << log;
        EXPECT_EQ(log.find("autoMatch0.pgn is not imported"), std::string::npos) << log;
        EXPECT_NE(shown.find("Imported 1 matches."), std::string::npos) << force << " " << shown;
        EXPECT_TRUE(fs::exists("Training/epd/autoMatch0.epd"));
        for (const char* set : {"autoMatch1.epd", "autoMatch2.epd", "autoMatch3.epd"})
            EXPECT_FALSE(fs::exists(std::string("Training/epd/") + set)) << set;
    }
}

#ifndef _WIN32

// A FIFO or a folder at a match file's name is named with the reason, in the
// import and in the results table, and neither imported nor counted as an
// imported match; it keeps its number, so that the next match writes past it.
TEST_F(MatchTest, AMatchFileThatCannotBeReadIsNamedAndNotImported) {
    writeMatch(0, realMatchGames());
    ASSERT_EQ(mkfifo("Training/pgn/autoMatch1.pgn", 0600), 0);
    fs::create_directories("Training/pgn/autoMatch2.pgn");
    writeMatch(3, realMatchGames());
    ASSERT_EQ(mkfifo("Training/pgn/autoMatch_combined.pgn", 0600), 0);
    AutoMatchSettings settings;
    importMatches(settings, false);
    for (const char* line : {"Cannot read Training/pgn/autoMatch1.pgn: it is not a regular file; it is not imported\r\n",
                             "Cannot read Training/pgn/autoMatch2.pgn: it is a directory; it is not imported\r\n",
                             "Cannot read Training/pgn/autoMatch_combined.pgn: it is not a regular file; it is not "
                             "imported\r\n"})
        EXPECT_NE(trainingLogText().find(line), std::string::npos) << line << trainingLogText();
    EXPECT_NE(shown.find("Imported 2 matches."), std::string::npos) << shown;
    EXPECT_TRUE(fs::exists("Training/epd/autoMatch0.epd"));
    EXPECT_TRUE(fs::exists("Training/epd/autoMatch3.epd"));
    for (const char* set : {"autoMatch1.epd", "autoMatch2.epd", "autoMatch_combined.epd"})
        EXPECT_FALSE(fs::exists(std::string("Training/epd/") + set)) << set;

    showMatchResults(settings);
    EXPECT_EQ(settings.matchCount, 4);
    std::string table = trainingLogText();
    EXPECT_NE(table.find("\r\n1. Cannot read Training/pgn/autoMatch1.pgn: it is not a regular file\r\n"
                         "2. Cannot read Training/pgn/autoMatch2.pgn: it is a directory\r\n"
                         "3. VelkinDev - Fairy-Max @ 1+0.01 "),
              std::string::npos)
        << table;
    EXPECT_EQ(table.find(" -  @ "), std::string::npos) << table;
}

#endif

TEST_F(MatchTest, CombineAppendsTheMatchFilesAndImportsTheCombinedGames) {
    writeMatch(0, realMatchGames());
    writeMatch(1, fixedMatchGames);
    AutoMatchSettings settings;
    combineMatchFiles(settings);
    EXPECT_EQ(readText("Training/pgn/autoMatch_combined.pgn"), std::string(realMatchGames()) + fixedMatchGames);
    EXPECT_EQ(countMatchFiles(settings), 0);
    EXPECT_TRUE(fs::exists("Training/epd/autoMatch_combined.epd"));
    EXPECT_NE(shown.find("Combined 2 files."), std::string::npos) << shown;

    // Nothing to combine: no empty games file is made, and the log says why.
    fs::remove("Training/pgn/autoMatch_combined.pgn");
    combineMatchFiles(settings);
    EXPECT_FALSE(fs::exists("Training/pgn/autoMatch_combined.pgn"));
    EXPECT_EQ(trainingLogText(), "Nothing to combine: there is no match file Training/pgn/autoMatch0.pgn; "
                                 "Training/pgn/autoMatch_combined.pgn is not written.\r\n");
    EXPECT_NE(shown.find("Combined 0 files."), std::string::npos) << shown;
}

// A user's own files at the names a match file could wait at while it is
// appended (the plain ".joining" name, and the first name of this process's
// own) stay as they were: each match file waits at a name made new for it.
TEST_F(MatchTest, CombineLeavesAUsersFilesAtTheNamesThePartsWaitAt) {
    writeMatch(0, realMatchGames());
    writeMatch(1, fixedMatchGames);
    const std::string own = std::string(".").append(std::to_string(platform::processId())).append(".joining");
    const std::vector<std::string> mine{"Training/pgn/autoMatch0.pgn.joining", "Training/pgn/autoMatch0.pgn" + own,
                                        "Training/pgn/autoMatch1.pgn.joining"};
    for (const std::string& path : mine) file(path, "mine: " + path + "\n");
    AutoMatchSettings settings;
    combineMatchFiles(settings);
    EXPECT_EQ(readText("Training/pgn/autoMatch_combined.pgn"), std::string(realMatchGames()) + fixedMatchGames);
    EXPECT_EQ(countMatchFiles(settings), 0);
    EXPECT_NE(shown.find("Combined 2 files."), std::string::npos) << shown;
    for (const std::string& path : mine) EXPECT_EQ(readText(path), "mine: " + path + "\n") << path;
    size_t left = 0;
    for (const auto& entry : fs::directory_iterator("Training/pgn")) left += entry.path().extension() == ".joining";
    EXPECT_EQ(left, mine.size()) << "no joining name of the run is left";
}

#ifndef _WIN32

// The games of a real match, again and again, to about the size given.
std::string matchGamesOfSize(size_t bytes) {
    std::string games;
    while (games.size() < bytes) games += realMatchGames();
    return games;
}

// A combined file that a set was made from would tell of a game cut short.
bool setNamesAGameCutShort(const std::string& log) {
    return log.find("is not closed") != std::string::npos || log.find("cut short") != std::string::npos ||
           log.find("not read whole") != std::string::npos;
}

// A disk that fills in the middle of the second part: no part is appended
// and the combined file is as it was, every match file stays under its
// number, the set made before stays, and the log names the combined file and
// the system's reason. A later press, with room again, combines them all.
TEST_F(MatchTest, CombineThatCannotWriteAPartKeepsTheMatchFilesAndTheCombinedGamesWhole) {
    const std::string earlier = fixedMatchGames;
    const std::string first = realMatchGames(), second = matchGamesOfSize(12000);
    file("Training/pgn/autoMatch_combined.pgn", earlier);
    file("Training/epd/autoMatch_combined.epd", "the set made before\n");
    writeMatch(0, first);
    writeMatch(1, second);
    AutoMatchSettings settings;
    {
        FileSizeLimit fullDisk(earlier.size() + first.size() + second.size() / 2);
        combineMatchFiles(settings);
    }
    EXPECT_EQ(readText("Training/pgn/autoMatch_combined.pgn"), earlier);
    EXPECT_EQ(readText("Training/pgn/autoMatch0.pgn"), first);
    EXPECT_EQ(readText("Training/pgn/autoMatch1.pgn"), second);
    EXPECT_EQ(readText("Training/epd/autoMatch_combined.epd"), "the set made before\n");
    EXPECT_EQ(trainingLogText(),
              "no file is appended to Training/pgn/autoMatch_combined.pgn: "
              "cannot write \"Training/pgn/autoMatch_combined.pgn\": File too large\r\n"
              "The match files are kept; autoMatch_combined.epd is not made again.\r\n");
    EXPECT_NE(shown.find("Combined 0 files."), std::string::npos) << shown;

    combineMatchFiles(settings);
    EXPECT_EQ(readText("Training/pgn/autoMatch_combined.pgn"), earlier + first + second);
    EXPECT_EQ(countMatchFiles(settings), 0);
    EXPECT_FALSE(setNamesAGameCutShort(trainingLogText())) << trainingLogText();
    EXPECT_NE(shown.find("Combined 2 files."), std::string::npos) << shown;
}

// The same on a real file system of 64 KB: the first match file would fit,
// the second does not. Only the superuser mounts one.
TEST_F(MatchTest, CombineOnAFullFileSystemKeepsTheCombinedGamesWhole) {
    const fs::path pgn = dir / "Training/pgn";
    if (mount("tmpfs", pgn.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
    struct Unmount {
        fs::path at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{pgn};
    const std::string earlier = fixedMatchGames;
    const std::string first = matchGamesOfSize(13700), second = matchGamesOfSize(26900);
    file("Training/pgn/autoMatch_combined.pgn", earlier);
    writeMatch(0, first);
    writeMatch(1, second);
    AutoMatchSettings settings;
    combineMatchFiles(settings);
    EXPECT_EQ(readText("Training/pgn/autoMatch_combined.pgn"), earlier);
    EXPECT_EQ(readText("Training/pgn/autoMatch0.pgn"), first);
    EXPECT_EQ(readText("Training/pgn/autoMatch1.pgn"), second);
    const std::string log = trainingLogText();
    EXPECT_NE(log.find("cannot write \"Training/pgn/autoMatch_combined.pgn\": No space left on device"),
              std::string::npos)
        << log;
    EXPECT_FALSE(setNamesAGameCutShort(log)) << log;
    EXPECT_FALSE(fs::exists("Training/epd/autoMatch_combined.epd"));
    EXPECT_NE(shown.find("Combined 0 files."), std::string::npos) << shown;
}

// A match file that cannot be removed: made immutable where the system
// allows it, else (for a user other than the superuser) in a folder that
// cannot be changed; neither may be possible here.
class Unremovable {
public:
    explicit Unremovable(const fs::path& path) : path_(path) {
        int fd = open(path.c_str(), O_RDONLY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            immutable_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) close(fd);
        if (!immutable_ && geteuid() != 0) readOnlyFolder_ = chmod(path.parent_path().c_str(), 0555) == 0;
    }
    ~Unremovable() { release(); }
    bool made() const { return immutable_ || readOnlyFolder_; }
    void release() {
        if (immutable_) {
            int fd = open(path_.c_str(), O_RDONLY);
            int flags = 0;
            if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags &= ~FS_IMMUTABLE_FL;
                ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            if (fd >= 0) close(fd);
        }
        if (readOnlyFolder_) chmod(path_.parent_path().c_str(), 0755);
        immutable_ = readOnlyFolder_ = false;
    }

private:
    fs::path path_;
    bool immutable_ = false;
    bool readOnlyFolder_ = false;
};

// A match file that cannot be removed keeps every part out of the combined
// file, and the log says which and why; however often Combine is pressed, its
// games enter the combined file once, when the file can go.
TEST_F(MatchTest, AMatchFileThatCannotBeRemovedIsCombinedOnlyOnceItCanBe) {
    const std::string earlier = fixedMatchGames;
    file("Training/pgn/autoMatch_combined.pgn", earlier);
    writeMatch(0, realMatchGames());
    writeMatch(1, fixedMatchGames);
    Unremovable stays(dir / "Training/pgn/autoMatch0.pgn");
    if (!stays.made()) GTEST_SKIP() << "no file can be made unremovable here";
    AutoMatchSettings settings;
    for (int press = 1; press <= 2; press++) {
        combineMatchFiles(settings);
        EXPECT_EQ(readText("Training/pgn/autoMatch_combined.pgn"), earlier) << "press " << press;
        EXPECT_EQ(countMatchFiles(settings), 2) << "press " << press;
        const std::string log = trainingLogText();
        EXPECT_NE(log.find("Training/pgn/autoMatch0.pgn cannot be removed: "), std::string::npos) << log;
        EXPECT_NE(log.find("; no file is appended to Training/pgn/autoMatch_combined.pgn\r\n"), std::string::npos)
            << log;
        EXPECT_NE(shown.find("Combined 0 files."), std::string::npos) << shown;
    }
    stays.release();
    combineMatchFiles(settings);
    EXPECT_EQ(readText("Training/pgn/autoMatch_combined.pgn"), earlier + realMatchGames() + fixedMatchGames);
    EXPECT_EQ(countMatchFiles(settings), 0);
    EXPECT_NE(shown.find("Combined 2 files."), std::string::npos) << shown;
}

// A folder or a FIFO at a match file's name is named by that name, with the
// reason, and never moved; every match file stays under its number and the
// combined file as it was, as for a file that cannot be removed.
TEST_F(MatchTest, CombineNamesAMatchFileThatCannotBeRead) {
    struct Case {
        const char* what;
        void (*make)(const char* path);
        const char* reason;
    };
    const Case cases[] = {
        {"a folder", [](const char* path) { fs::create_directories(path); }, "it is a directory"},
        {"a FIFO", [](const char* path) { ASSERT_EQ(mkfifo(path, 0600), 0); }, "it is not a regular file"},
    };
    const std::string earlier = fixedMatchGames;
    for (const Case& c : cases) {
        fs::remove_all("Training/pgn");
        file("Training/pgn/autoMatch_combined.pgn", earlier);
        writeMatch(0, realMatchGames());
        c.make("Training/pgn/autoMatch1.pgn");
        writeMatch(2, fixedMatchGames);
        AutoMatchSettings settings;
        combineMatchFiles(settings);
        EXPECT_EQ(trainingLogText(), std::string("Cannot read Training/pgn/autoMatch1.pgn: ") + c.reason +
                                         "; no file is appended to Training/pgn/autoMatch_combined.pgn\r\n"
                                         "The match files are kept; autoMatch_combined.epd is not made again.\r\n")
            << c.what;
        EXPECT_EQ(readText("Training/pgn/autoMatch_combined.pgn"), earlier) << c.what;
        EXPECT_EQ(readText("Training/pgn/autoMatch0.pgn"), realMatchGames()) << c.what;
        EXPECT_EQ(readText("Training/pgn/autoMatch2.pgn"), fixedMatchGames) << c.what;
        EXPECT_EQ(countMatchFiles(settings), 3) << c.what;
        for (const auto& entry : fs::directory_iterator("Training/pgn"))
            EXPECT_NE(entry.path().extension(), ".joining") << c.what << ": " << entry.path();
    }
}

#endif

TEST_F(MatchTest, TwoOpponentsPlayTwoMatchesWithConsecutiveIndices) {
    AutoMatchSettings settings;
    settings.opponents = {"Fairy-Max", "", "Phalanx"};
    runMatches(settings, fakeTool(fixedMatchGames, 0));
    EXPECT_EQ(settings.matchCount, 2);
    std::vector<std::string> calls = toolCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_NE(calls[0].find("conf=Fairy-Max"), std::string::npos);
    EXPECT_NE(calls[0].find("autoMatch0.pgn"), std::string::npos);
    EXPECT_NE(calls[1].find("conf=Phalanx"), std::string::npos);
    EXPECT_NE(calls[1].find("autoMatch1.pgn"), std::string::npos);
    EXPECT_EQ(trainingLogText(), std::string("0. ") + fixedResultLine + "1. " + fixedResultLine);
}

// A failed match is logged with the end of the tool's error output.
TEST_F(MatchTest, AFailedOrRefusedMatchIsLoggedAndNeverCounted) {
    const struct {
        const char* games;
        int status;
        const char* complaint;
        std::string opponent;
        std::string logged;
        size_t calls;
    } cases[] = {
        {fixedMatchGames, 1, "Warning: Unknown engine configuration: \"Fairy-Max\"", "Fairy-Max",
         "The match against \"Fairy-Max\" failed: the match tool ended with status 1.\r\n"
         "    Warning: Unknown engine configuration: \"Fairy-Max\"\r\n",
         1},
        {nullptr, 0, "Warning: Cannot start engine", "Fairy-Max",
         "failed: it wrote no games file.\r\n    Warning: Cannot start engine\r\n", 1},
        // A tool that ends well but leaves an empty games file, or one with
        // no game in it, has measured nothing.
        {"", 0, "", "Fairy-Max", "The match against \"Fairy-Max\" failed: it wrote no games.\r\n", 1},
        {"\n\n", 0, "", "Fairy-Max", "The match against \"Fairy-Max\" failed: it wrote no games.\r\n", 1},
        {fixedMatchGames, 0, "", std::string("Fairy\0Max", 9), "cannot stand in the command: it holds a NUL", 0},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir / "Training/pgn");
        fs::create_directories(dir / "Training/pgn");
        fs::remove(dir / "calls.txt");
        AutoMatchSettings settings;
        settings.opponents = {c.opponent};
        MatchTools tools = fakeTool(c.games, c.status, c.complaint);
        runMatches(settings, tools);
        EXPECT_EQ(settings.matchCount, 0) << c.logged;
        EXPECT_EQ(toolCalls().size(), c.calls) << c.logged;
        EXPECT_EQ(countMatchFiles(settings), 0) << c.logged;
        EXPECT_NE(trainingLogText().find(c.logged), std::string::npos) << trainingLogText();
        EXPECT_EQ(trainingLogText().find("elo )"), std::string::npos) << "no row for the failed match";
        // Auto Learn ends instead of tuning on nothing new (a stop after a
        // second round keeps a loop that would go on from hanging).
        fs::remove(dir / "calls.txt");
        std::atomic<bool> ended{false};
        std::thread stopper([&] {
            while (!ended && toolCalls().size() <= c.calls) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            settings.stopRequested = true;
        });
        bool pressedAtLastShow = true;
        setTrainingLogDisplay([&](const std::string& text) {
            shown = text;
            pressedAtLastShow = autoLearnShownPressed(settings);
        });
        EXPECT_TRUE(runAutoMatches(settings, tools, {root, root, root + "Training/NN"}));
        setTrainingLogDisplay([this](const std::string& text) { shown = text; });
        ended = true;
        stopper.join();
        EXPECT_FALSE(settings.running);
        EXPECT_FALSE(pressedAtLastShow) << "the closing line shows the Auto Learn button up";
        EXPECT_NE(trainingLogText().find("Auto Learn ended"), std::string::npos);
        EXPECT_EQ(toolCalls().size(), c.calls) << "one round only: " << c.logged;
    }
}

// Auto Learn with a match tool that plays and a trainer that fails at once:
// the round's training failure ends the loop after one match, and the log
// keeps the failure with the trainer's error lines above the closing line.
// (A stop after a second match keeps a loop that would go on from hanging.)
TEST_F(MatchTest, AutoLearnEndsWhenTheTrainingOfItsRoundFails) {
    SavedNetState savedNets;
    ChessBaseNet& net = *netNamed("General");
    const std::string trainCommand = net.trainCommand;
    net.trainCommand = "echo 'Traceback (most recent call last):' >&2; echo 'ModuleNotFoundError: torch' >&2; exit 1";
    file(net.weightsPath, "weights under test\n");
    AutoMatchSettings settings;
    settings.opponents = {"Fairy-Max", ""};
    settings.nets = {&net};
    const std::string games = realMatchGames();
    MatchTools tools = fakeTool(games.c_str(), 0);
    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        while (!ended && toolCalls().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        settings.stopRequested = true;
    });
    bool pressedAtLastShow = true;
    setTrainingLogDisplay([&](const std::string& text) {
        shown = text;
        pressedAtLastShow = autoLearnShownPressed(settings);
    });
    EXPECT_TRUE(runAutoMatches(settings, tools, {root, root, root + "Training/NN"}));
    setTrainingLogDisplay([this](const std::string& text) { shown = text; });
    ended = true;
    stopper.join();
    net.trainCommand = trainCommand;

    EXPECT_FALSE(settings.running);
    EXPECT_FALSE(pressedAtLastShow) << "the closing line shows the Auto Learn button up";
    EXPECT_EQ(toolCalls().size(), 1u) << "one round only";
    EXPECT_EQ(settings.matchCount, 1);
    const std::string& log = trainingLogText();
    const std::string failure =
        "Training of \"General\" failed: the trainer ended with status 1; the net keeps its weights.\r\n"
        "    Traceback (most recent call last):\r\n    ModuleNotFoundError: torch\r\n"
        "Auto Learn ended: the training of this round failed.\r\n";
    ASSERT_GE(log.size(), failure.size()) << log;
    EXPECT_EQ(log.substr(log.size() - failure.size()), failure) << log;
    EXPECT_EQ(shown, log) << "the log is shown as it ends";
    EXPECT_TRUE(fs::exists(archiveFileName(net.weightsPath, "0")));
    EXPECT_FALSE(fs::exists(archiveFileName(net.weightsPath, "1"))) << "no second archive";
}

// The batch file's place taken by a folder for the life of the object, so
// that no batch file can be written.
class BatchFileIsAFolder {
public:
    BatchFileIsAFolder() {
        fs::remove(batchFilePath());
        made_ = fs::create_directory(batchFilePath());
    }
    ~BatchFileIsAFolder() { fs::remove_all(batchFilePath()); }
    bool made() const { return made_; }

private:
    bool made_ = false;
};

// Run Match as the tuner's button runs it, with a match tool that fails
// against "Broken" (two lines on its error output, status 1) and plays any
// other opponent, or with no batch file to run it: the log ends with the last
// results table followed by every match of the run that failed, its reason
// and the last lines of the tool's error output.
TEST_F(MatchTest, RunMatchTellsEveryFailedMatchAfterTheResultsTable) {
    const std::string fixture = file("fixture.pgn", fixedMatchGames);
    const std::string tool = file(
        "tool.sh", "#!/bin/sh\ncase \"$*\" in *conf=Broken*)\n"
                   "  echo 'Warning: Unknown engine configuration: \"Broken\"' >&2\n"
                   "  echo 'Finished match' >&2\n  exit 1;;\nesac\n"
                   "while [ $# -gt 0 ]; do [ \"$1\" = -pgnout ] && cp " +
                       platform::quotedArgument(fixture) + " \"$2\"; shift; done\n");
    fs::permissions(tool, fs::perms::owner_all);
    const std::string noResults = "No match results: there is no match file Training/pgn/autoMatch0.pgn.\r\n";
    const std::string broken =
        "The match against \"Broken\" failed: the match tool ended with status 1.\r\n"
        "    Warning: Unknown engine configuration: \"Broken\"\r\n    Finished match\r\n";
    const struct {
        std::vector<std::string> opponents;
        bool batchFileIsAFolder;
        std::string log;
    } cases[] = {
        {{"Broken", ""}, false, noResults + broken},
        {{"Broken", "Fairy-Max"}, false, std::string("0. ") + fixedResultLine + broken},
        {{"Fairy-Max", ""}, true,
         noResults + "The match against \"Fairy-Max\" failed: the batch file \"" + batchFilePath() +
             "\" cannot be written.\r\n"},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir / "Training/pgn");
        fs::create_directories(dir / "Training/pgn");
        AutoMatchSettings settings;
        settings.opponents = c.opponents;
        std::optional<BatchFileIsAFolder> folder;
        if (c.batchFileIsAFolder) {
            folder.emplace();
            ASSERT_TRUE(folder->made());
        }
        runMatchCommand(settings, {tool, root, "/tb"});
        EXPECT_EQ(trainingLogText(), c.log);
        EXPECT_EQ(shown, c.log) << "the log is shown as it ends";
    }
}

// The program's end during a match of hours: the match tool and what it
// started end within moments, its games are neither counted nor imported as
// a match, and no further opponent is played.
TEST_F(MatchTest, TheProgramsEndEndsARunningMatchAndStartsNoOther) {
    AutoMatchSettings settings;
    settings.opponents = {"Fairy-Max", "Phalanx"};
    MatchTools tools = fakeTool(fixedMatchGames, 0, "", true);
    std::thread ender([&] {
        for (int i = 0; i < 2000 && !fs::exists(root + "started"); i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        settings.programEnds = true;
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(runMatches(settings, tools), 0);
    auto took = std::chrono::steady_clock::now() - start;
    ender.join();
    EXPECT_LT(took, std::chrono::seconds(30)) << "the match tool's minute ran on";
    EXPECT_EQ(toolCalls().size(), 1u);
    EXPECT_EQ(countMatchFiles(settings), 0);
    EXPECT_NE(trainingLogText().find("The match against \"Fairy-Max\" failed: the run was stopped as the program "
                                     "ends.\r\n"),
              std::string::npos)
        << trainingLogText();
}

// One Auto Learn cycle at a tiny scale with the real match tool: a match of
// two games against Fairy-Max, its games imported as a scored set, an export,
// a trainer run of a few steps whose weights the net loads, the archive of the
// weights measured; the stop comes while the trainer runs.
TEST_F(MatchTest, OneAutoLearnCycleWithTheMatchToolAndOurTrainer) {
    const std::string cutechess = std::string(VELKIN_TESTDATA) + "/../tools/cutechess-cli";
    if (runBatchCommand(platform::quotedArgument(cutechess) + " --version", "").status != 0)
        GTEST_SKIP() << "cutechess-cli does not run on this machine (is libqt6core6 installed?)";
    if (!fs::exists("/usr/games/fairymax")) GTEST_SKIP() << "no fairymax to play against";
    if (!fs::exists(VELKIN_ENGINE_PATH)) GTEST_SKIP() << "the engine is not built";
    if (runBatchCommand("command -v python", "").status != 0) GTEST_SKIP() << "no \"python\" on the path";
    SavedNetState savedNets;
    fs::create_directories(dir / "Training/NN");
    for (const char* script : {"trainNet.py", "reTrainNet.py", "net_trainer.py"})
        fs::copy_file(fs::path(VELKIN_SOURCE_DIR) / "training/trainer" / script, dir / "Training/NN" / script);
    setenv("VELKIN_TRAIN_EPOCHS", "2", 1);
    const std::string engine = VELKIN_ENGINE_PATH;
    file("engines.json", "[{\"name\":\"VelkinDev\",\"command\":\"" + engine + "\",\"workingDirectory\":\"" +
                             fs::path(engine).parent_path().string() + "\",\"protocol\":\"uci\"},\n" +
                             "{\"name\":\"Fairy-Max\",\"command\":\"/usr/games/fairymax\",\"workingDirectory\":\"" +
                             dir.string() + "\",\"protocol\":\"xboard\"}]\n");
    file("Openingbook/start.epd", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n");
    ChessBaseNet& net = *netNamed("General");
    file(net.weightsPath, "weights under test\n");
    AutoMatchSettings settings;
    settings.opponents = {"Fairy-Max", ""};
    settings.rounds = 1;
    settings.timeControl = "0/0:01+0.01";
    settings.openingsFile = "start.epd";
    settings.nets = {&net};
    net.loadedFromText = 0;
    const MatchTools tools{cutechess, root, std::string(VELKIN_TESTDATA) + "/syzygy"};

    std::atomic<bool> ended{false};
    std::thread stopper([&] {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(180);
        while (!ended && !fs::exists(root + net.structPath) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        settings.stopRequested = true;
    });
    EXPECT_TRUE(runAutoMatches(settings, tools, {root, root, root + "Training/NN"}));
    ended = true;
    stopper.join();
    unsetenv("VELKIN_TRAIN_EPOCHS");

    EXPECT_FALSE(settings.running);
    EXPECT_EQ(settings.matchCount, 1) << trainingLogText();
    EXPECT_FALSE(readLines("Training/epd/autoMatch0.epd").empty()) << trainingLogText();
    EXPECT_EQ(readText(archiveFileName(net.weightsPath, "0")), "weights under test\n");
    EXPECT_TRUE(net.loadedFromText) << trainingLogText();
    EXPECT_NE(readText(net.weightsPath), "weights under test\n");
}
