#include "training/pgn_position_tools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/perft.h"
#include "chess/pgn.h"
#include "common/run_mode.h"
#include "engine/settings.h"
#include "eval/nets/net_registry.h"
#include "training_test_support.h"

using namespace training_test;

namespace {

// ---------------------------------------------------------------- independent replay

// A position of a game as the replay reached it: enough to recognise a record.
struct ReplayedPosition {
    uint8_t board[64];
    uint8_t sideToMove;
    uint16_t ply;
};

struct ReplayedGame {
    GameResult result = Running;
    bool usable = false;
    bool hasFen = false;
    int plies = 0;
    std::vector<ReplayedPosition> positions;  // after each move of the first 160 plies
};

GameResult resultOfTag(const char* tag) {
    if (std::strstr(tag, "1-0")) return WhiteWins;
    if (std::strstr(tag, "0-1")) return BlackWins;
    if (std::strstr(tag, "1/2-1/2")) return Draw;
    return Running;
}

// Every game of the file read by its number from the start of the file, so
// that no game depends on the reading of the one before it.
std::vector<ReplayedGame> replayGames(const std::string& path) {
    std::vector<ReplayedGame> games;
    std::vector<char> movetext(PgnMovetextSize + 1);
    auto record = std::make_unique<GameRecord>();
    for (int n = 1;; n++) {
        std::FILE* file = std::fopen(path.c_str(), "r");
        PgnHeader header;
        int seen = readPgnGame(movetext.data(), file, header, n, movetext.size());
        std::fclose(file);
        if (seen < n) break;
        CastlingInfo castling{};
        Position pos{};
        const char* fen = header.fen[0] ? header.fen : StartFen;
        EXPECT_TRUE(parseFen(pos, fen, std::strlen(fen), castling)) << fen;
        std::memset(record->moveText, 0, sizeof record->moveText);
        record->plyCount = 0;
        record->startPosition = pos;
        parseMovetext(*record, movetext.data(), pos);
        ReplayedGame game;
        game.result = resultOfTag(header.result);
        game.hasFen = header.fen[0] != 0;
        game.plies = std::min(record->plyCount, 160);
        game.usable = game.result != Running && !header.timeForfeit && game.plies >= 5;
        pos = record->startPosition;
        for (int i = 0; i < game.plies; i++) {
            char text[MoveTextSize + 1] = {};
            std::memcpy(text, record->moveText[i], MoveTextSize);
            if (!applyTextMove(text, pos, false, *record)) break;
            ReplayedPosition r;
            std::memcpy(r.board, pos.board, 64);
            r.sideToMove = pos.sideToMove;
            r.ply = pos.ply;
            game.positions.push_back(r);
        }
        games.push_back(std::move(game));
    }
    return games;
}

bool samePosition(const ReplayedPosition& r, const Position& pos) {
    return std::memcmp(r.board, pos.board, 64) == 0 && r.sideToMove == pos.sideToMove && r.ply == pos.ply;
}

// The two games of a round start from one position, so a position can belong
// to several games.
std::vector<const ReplayedGame*> gamesHolding(const std::vector<ReplayedGame>& games, const Position& pos) {
    std::vector<const ReplayedGame*> holding;
    for (const ReplayedGame& game : games)
        for (const ReplayedPosition& r : game.positions)
            if (samePosition(r, pos)) {
                holding.push_back(&game);
                break;
            }
    return holding;
}

float expectedLabel(GameResult result, bool blend, int plies, int ply) {
    float label = result == WhiteWins ? 1.0f : result == BlackWins ? 0.0f : 0.5f;
    if (!blend || result == Draw) return label;
    float pull = float(std::min(plies - ply, 40)) * 0.00125f;
    return result == WhiteWins ? label - pull : label + pull;
}

// The record's text reads back to the record's own position.
void expectTextMatchesPosition(const PositionRecord& record) {
    CastlingInfo castling{};
    Position parsed{};
    ASSERT_TRUE(parseFen(parsed, record.text, std::strlen(record.text), castling)) << record.text;
    EXPECT_EQ(std::memcmp(parsed.board, record.position.board, 64), 0) << record.text;
    EXPECT_EQ(parsed.sideToMove, record.position.sideToMove) << record.text;
    std::string reason;
    EXPECT_TRUE(validatePosition(parsed, &reason)) << record.text << ": " << reason;
}

PositionList emptyList(int capacity) {
    PositionList list{};
    allocatePositionList(list, capacity);
    return list;
}

// ---------------------------------------------------------------- small game files

struct TagSet {
    std::string round, white, black, result, plyCount, fen, termination;
};

// Round comes first, as some tools write it: it is the tag that a game read
// after another one would lose.
std::string pgnGame(const TagSet& t, const std::string& moves) {
    std::string text;
    if (!t.round.empty()) text += "[Round \"" + t.round + "\"]\n";
    text += "[Event \"Test\"]\n[White \"" + t.white + "\"]\n[Black \"" + t.black + "\"]\n";
    text += "[Result \"" + t.result + "\"]\n[TimeControl \"10+0.1\"]\n";
    if (!t.plyCount.empty()) text += "[PlyCount \"" + t.plyCount + "\"]\n";
    if (!t.termination.empty()) text += "[Termination \"" + t.termination + "\"]\n";
    if (!t.fen.empty()) text += "[FEN \"" + t.fen + "\"]\n[SetUp \"1\"]\n";
    return text + "\n" + moves + " " + t.result + "\n\n";
}

const char* TenPlies = "1. Nf3 Nf6 2. Nc3 Nc6 3. Rb1 Rb8 4. Ra1 Ra8 5. Rb1 Rb8";

class PgnToolsTest : public ScratchDirTest {};

// ---------------------------------------------------------------- match scan

TEST_F(PgnToolsTest, MatchRoundsBelowHalfAPointGiveTheirStart) {
    struct Case {
        const char* first;   // results from the player's side: the player is White first, Black second
        const char* second;
        bool added;
    };
    const Case cases[] = {
        {"0-1", "1/2-1/2", true},   // lost, drew: 0.5
        {"1-0", "1-0", false},      // won, lost: 1.0
        {"1/2-1/2", "1/2-1/2", false},
        {"0-1", "1-0", true},       // lost both: 0
        {"1-0", "0-1", false},      // won both
    };
    const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    for (const Case& c : cases) {
        std::string text = pgnGame({"7", "VelkinDev", "Other", c.first, "40", fen, ""}, TenPlies) +
                           pgnGame({"7", "Other", "VelkinDev", c.second, "40", fen, ""}, TenPlies);
        PositionList list = emptyList(10);
        list.count = 0;
        EXPECT_EQ(scanMatchPgn(&list, file("match.pgn", text), nullptr, "VelkinDev"), c.added ? 1 : 0)
            << c.first << " " << c.second;
        if (c.added) {
            EXPECT_STREQ(list.records[0].text, fen.c_str());
        }
    }
}

TEST_F(PgnToolsTest, MatchStatisticsCountResultsAndLengthBuckets) {
    std::string text = pgnGame({"1", "VelkinDev", "Stockfish", "1-0", "50", "", ""}, TenPlies) +  // win, 50 plies
                       pgnGame({"1", "Stockfish", "VelkinDev", "1-0", "110", "", ""}, TenPlies) +  // loss, 110
                       pgnGame({"2", "VelkinDev", "Stockfish", "1/2-1/2", "60", "", ""}, TenPlies) +
                       pgnGame({"2", "VelkinDev", "VelkinDev2", "1-0", "10", "", ""}, TenPlies) +  // both: ignored
                       pgnGame({"3", "Stockfish", "VelkinDev", "*", "10", "", ""}, TenPlies) +     // unknown result
                       pgnGame({"3", "Stockfish", "VelkinDev", "0-1", "120", "", ""}, TenPlies) +  // win, 120 plies
                       // Ply counts as large as a file can hold are longer than every bucket.
                       pgnGame({"4", "Stockfish", "VelkinDev", "1-0", "2147483647", "", ""}, TenPlies) +
                       pgnGame({"4", "VelkinDev", "Stockfish", "1-0", "99999999999", "", ""}, TenPlies);
    MatchStats stats;
    PositionList list = emptyList(10);
    list.count = 0;
    scanMatchPgn(&list, file("match.pgn", text), &stats, "VelkinDev");
    EXPECT_EQ(stats.wins, 3);
    EXPECT_EQ(stats.losses, 2);
    EXPECT_EQ(stats.draws, 1);
    EXPECT_EQ(stats.playerName, "VelkinDev");
    EXPECT_EQ(stats.opponentName, "Stockfish");
    EXPECT_EQ(stats.timeControl, "10+0.1");
    const int32_t wins[4] = {1, 1, 1, 2}, losses[4] = {0, 0, 0, 1};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(stats.winsByLength[k], wins[k]) << k;
        EXPECT_EQ(stats.lossesByLength[k], losses[k]) << k;
    }
}

// Tags written before the first line that opens a game belong to that game.
TEST_F(PgnToolsTest, MatchScanKeepsAFenTagWrittenFirst) {
    const std::string fen = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1";
    std::string text;
    // Lost as White and as Black.
    text += "[FEN \"" + fen + "\"]\n" + pgnGame({"7", "VelkinDev", "Other", "0-1", "40", "", ""}, TenPlies);
    text += "[FEN \"" + fen + "\"]\n" + pgnGame({"7", "Other", "VelkinDev", "1-0", "40", "", ""}, TenPlies);
    PositionList list = emptyList(10);
    list.count = 0;
    ASSERT_EQ(scanMatchPgn(&list, file("fen_first.pgn", text), nullptr, "VelkinDev"), 1);
    EXPECT_STREQ(list.records[0].text, fen.c_str());
}

TEST_F(PgnToolsTest, MissingFilesLeaveListsUnchanged) {
    PositionList list = emptyList(10);
    list.count = 0;
    appendPositionText(list, StartFen, 0);
    std::string missing = (dir / "missing.pgn").string();
    EXPECT_EQ(scanMatchPgn(&list, missing, nullptr, "VelkinDev"), 1);
    EXPECT_EQ(loadPgnTrainingPositions(&list, missing, 3, false, false), 0);
    EXPECT_EQ(pgnToPositionList(&list, missing, positionNets[GeneralNetIndex]), 0);
    EXPECT_EQ(list.count, 1);
}

// ---------------------------------------------------------------- training picks

TEST_F(PgnToolsTest, TrainingPicksAreReplayedPositionsOfUsableGames) {
    for (const char* name : {"sf-eth.pgn", "sf-eth-frc.pgn"}) {
        std::vector<ReplayedGame> games = replayGames(sampleGames(name));
        int usable = 0;
        for (const ReplayedGame& g : games) usable += g.usable;
        ASSERT_GT(usable, 20) << name;
        for (bool blend : {false, true}) {
            PositionList list = emptyList(5000);
            list.count = 0;
            EXPECT_EQ(loadPgnTrainingPositions(&list, sampleGames(name), 3, false, blend), usable) << name;
            EXPECT_GT(list.count, usable) << name;
            EXPECT_LE(list.count, 3 * usable) << name;
            for (int i = 0; i < list.count; i++) {
                const PositionRecord& record = list.records[i];
                std::vector<const ReplayedGame*> holding = gamesHolding(games, record.position);
                ASSERT_FALSE(holding.empty()) << name << " " << record.text;
                bool agrees = false;
                for (const ReplayedGame* game : holding) {
                    float label = expectedLabel(game->result, blend, game->plies, record.position.ply);
                    agrees = agrees || (game->usable && record.resultCode == game->result && record.result == label);
                }
                EXPECT_TRUE(agrees) << name << " " << record.text << " label " << record.result;
                EXPECT_GE(popCount(record.position.occupied), 5);
                expectTextMatchesPosition(record);
            }
        }
    }
}

// A pick keeps the rooks of its own game: the games read after it must not
// turn an inner rook's right into the corner rook's.
TEST_F(PgnToolsTest, PicksKeepTheCastlingRooksOfTheirOwnGame) {
    const char* inner = "4k3/8/8/8/8/8/8/1R2K1RR w GB - 0 1";
    std::string text = pgnGame({"", "A", "B", "1-0", "", inner, ""}, "1. Rb2 Kd7 2. Rb3 Ke7 3. Rb4 Kd7 4. Rb5 Ke7") +
                       pgnGame({"", "A", "B", "1-0", "", "", ""}, TenPlies);
    std::string path = file("inner_rooks.pgn", text);
    int checked = 0;
    for (int run = 0; run < 10; run++) {
        PositionList list = emptyList(20);
        list.count = 0;
        ASSERT_EQ(loadPgnTrainingPositions(&list, path, 3, false, false), 2);
        for (int i = 0; i < list.count; i++) {
            const PositionRecord& record = list.records[i];
            if (record.position.board[makeSquare(6, 7)] != makePieceCode(White, Rook)) continue;  // not game 1
            CastlingInfo castling{};
            Position parsed{};
            ASSERT_TRUE(parseFen(parsed, record.text, std::strlen(record.text), castling)) << record.text;
            EXPECT_EQ(perft(record.position, 2), perft(parsed, 2)) << record.text;
            checked++;
        }
    }
    EXPECT_GT(checked, 0);
}

TEST_F(PgnToolsTest, PicksOfAShortGameKeepTheirDistance) {
    // Ten plies from the standard start: plies 6 to 9 only, and two picks
    // would have to be five plies apart.
    std::string path = file("short.pgn", pgnGame({"", "A", "B", "1-0", "", "", ""}, TenPlies));
    std::set<int> seen;
    for (int run = 0; run < 40; run++) {
        PositionList list = emptyList(10);
        list.count = 0;
        EXPECT_EQ(loadPgnTrainingPositions(&list, path, 3, false, false), 1);
        ASSERT_LE(list.count, 1);
        if (list.count) seen.insert(list.records[0].position.ply);
    }
    ASSERT_FALSE(seen.empty());
    for (int ply : seen) {
        EXPECT_GE(ply, 6);
        EXPECT_LE(ply, 9);
    }
}

TEST_F(PgnToolsTest, CommentFilterKeepsPliesWhoseScoreAgreesWithTheResult) {
    // The comment of slot o holds the score of the mover of that move; the
    // position picked for o is the one of game ply o.
    struct Case {
        const char* name;
        const char* fen;
        const char* result;
        const char* moves;
        std::set<int> agreeing;
    };
    const Case cases[] = {
        {"White to move, White wins", "4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", "1-0",
         "1. Kd1 {+3.0} Kd8 {+2.0} 2. Ke1 {0.5} Ke8 {-1.5} 3. Kd1 {+0.9} Kd8 {+M3} "
         "4. Ke1 {book} Ke8 {-0.7} 5. Kd1 {-0.2} Kd8 {0.1}",
         {0, 3, 4, 7}},
        {"Black to move, Black wins", "4k3/pppp4/8/8/8/8/PPPP4/4K3 b - - 0 1", "0-1",
         "1... Kd8 {+1.0} 2. Kd1 {+2.0} Ke8 {-2.0} 3. Ke1 {-0.9} Kd8 {+0.65} 4. Kd1 {0.6} "
         "Ke8 {+4} 5. Ke1 {3} Kd8 {0} 6. Kd1 {+1}",
         {0, 3, 4, 6}},
        {"Draw", "4k3/pppp4/8/8/8/8/PPPP4/4K3 w - - 0 1", "1/2-1/2",
         "1. Kd1 {+3.0} Kd8 {-2.9} 2. Ke1 {-3.5} Ke8 {2.99} 3. Kd1 {0} Kd8 {x}",
         {1, 3, 4}},
    };
    for (const Case& c : cases) {
        std::string path = file("comments.pgn", pgnGame({"", "A", "B", c.result, "", c.fen, ""}, c.moves));
        std::set<int> seen;
        for (int run = 0; run < 60; run++) {
            PositionList list = emptyList(10);
            list.count = 0;
            loadPgnTrainingPositions(&list, path, 3, true, false);
            for (int i = 0; i < list.count; i++) seen.insert(list.records[i].position.ply);
        }
        std::set<int> reachable;  // ply 0 is no position after a move
        for (int ply : c.agreeing)
            if (ply > 0) reachable.insert(ply);
        EXPECT_EQ(seen, reachable) << c.name;
    }
}

// The tally says why each game gave no position, for the message of a file
// whose games gave none.
TEST_F(PgnToolsTest, UnusableGamesAreNotCounted) {
    struct Case {
        const char* name;
        TagSet tags;
        const char* moves;
        int games;
        int TrainingGamesTally::*reason;
    };
    const Case cases[] = {
        {"unknown result", {"", "A", "B", "*", "", "", ""}, TenPlies, 0, &TrainingGamesTally::unfinished},
        {"lost on time", {"", "A", "B", "1-0", "", "", "time forfeit"}, TenPlies, 0, &TrainingGamesTally::lostOnTime},
        {"four plies", {"", "A", "B", "1-0", "", "", ""}, "1. Nf3 Nf6 2. Nc3 Nc6", 0, &TrainingGamesTally::tooShort},
        {"six plies", {"", "A", "B", "1-0", "", "", ""}, "1. Nf3 Nf6 2. Nc3 Nc6 3. e3 e6", 1,
         &TrainingGamesTally::nothingToPick},
        // A start at ply 1 leaves slot 0 empty: counted, but its replay ends at once.
        {"start past ply 0", {"", "A", "B", "0-1", "", "4k3/pppp4/8/8/8/8/PPPP4/4K3 b - -", ""},
         "1... Kd8 2. Kd1 Ke8 3. Ke1 Kd8 4. Kd1 Ke8 5. Ke1", 1, &TrainingGamesTally::nothingToPick},
        {"start that does not read", {"", "A", "B", "1-0", "", "4k3/8/8/8 w - -", ""}, TenPlies, 0,
         &TrainingGamesTally::startUnreadable},
    };
    for (const Case& c : cases) {
        PositionList list = emptyList(10);
        list.count = 0;
        TrainingGamesTally tally;
        EXPECT_EQ(loadPgnTrainingPositions(&list, file("g.pgn", pgnGame(c.tags, c.moves)), 5, false, false, nullptr,
                                           &tally),
                  c.games)
            << c.name;
        EXPECT_EQ(list.count, 0) << c.name;
        EXPECT_EQ(tally.read, 1) << c.name;
        EXPECT_EQ(tally.*c.reason, 1) << c.name;
        EXPECT_EQ(tally.startUnreadable + tally.unfinished + tally.lostOnTime + tally.tooShort + tally.nothingToPick, 1)
            << c.name;
    }
}

// ---------------------------------------------------------------- games with a move that cannot be played

// Games 2 and 4 stop at a move that cannot be played (White's and Black's):
// both readers keep what they kept, and the log names the file, each game and
// its move, and counts them.
TEST_F(PgnToolsTest, GamesWithAMoveThatCannotBePlayedAreNamedAndCounted) {
    const char* games[] = {
        "1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d4 exd4 6. cxd4 Bb4+",
        "1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. Kxe8 O-O 6. Nf3 h6",
        "1. c4 e5 2. Nc3 Nf6 3. Nf3 Nc6 4. g3 d5 5. cxd5 Nxd5 6. Bg2 Nb6",
        "1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be2 Kxe1",
    };
    std::string text;
    for (const char* moves : games) text += pgnGame({"", "A", "B", "1-0", "", "", ""}, moves);
    std::string path = file("cut.pgn", text);
    const std::string expected = "Cannot play move 5. Kxe8 of game 2 in " + path + "; the game is read up to it\r\n" +
                                 "Cannot play move 6... Kxe1 of game 4 in " + path + "; the game is read up to it\r\n" +
                                 "2 games of " + path + " read up to a move that cannot be played\r\n";
    // Every game still gives what the moves before its cut give.
    const struct {
        const char* reader;
        std::function<int32_t(PositionList&)> read;
        int32_t answer;  // games used, positions added
    } cases[] = {
        {"training picks", [&](PositionList& list) { return loadPgnTrainingPositions(&list, path, 4, false, false); },
         4},
        {"net positions",
         [&](PositionList& list) { return pgnToPositionList(&list, path, positionNets[GeneralNetIndex]); }, 4},
    };
    for (const auto& c : cases) {
        logClear();
        PositionList list = emptyList(100);
        list.count = 0;
        EXPECT_EQ(c.read(list), c.answer) << c.reader;
        EXPECT_EQ(trainingLogText().substr(0, expected.size()), expected) << c.reader;
    }
}

// A game whose FEN tag does not read gives nothing and one whose variation is
// never closed gives the moves before it: both readers name each in the log.
TEST_F(PgnToolsTest, GamesNotReadWholeAreNamedAndCounted) {
    const std::string badFen = "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    std::string text = pgnGame({"", "A", "B", "1-0", "", badFen, ""}, TenPlies) +
                       pgnGame({"", "A", "B", "1-0", "", "", ""}, "1. e4 e5 2. Nf3 Nc6 3. Bc4 (3. Bb5 a6 4. Ba4 Nf6") +
                       pgnGame({"", "A", "B", "1-0", "", "", ""}, TenPlies);
    std::string path = file("open.pgn", text);
    const std::string expected =
        "The FEN tag of game 1 in " + path + " does not read; the game is passed over\r\n" +
        "A variation opened after move 3. Bc4 of game 2 in " + path + " is not closed; the game is read up to it\r\n" +
        "1 game of " + path + " passed over for a FEN tag that does not read\r\n" +
        "1 game of " + path + " read up to a variation, comment or bracket that is not closed\r\n";
    const struct {
        const char* reader;
        std::function<int32_t(PositionList&)> read;
        std::string logEnd;  // what the reader adds after the notes
    } cases[] = {
        {"training picks", [&](PositionList& list) { return loadPgnTrainingPositions(&list, path, 4, false, false); },
         ""},
        {"net positions",
         [&](PositionList& list) { return pgnToPositionList(&list, path, positionNets[GeneralNetIndex]); },
         "Position list contains 2 positions\r\n"},
    };
    for (const auto& c : cases) {
        logClear();
        PositionList list = emptyList(100);
        list.count = 0;
        c.read(list);
        EXPECT_EQ(trainingLogText(), expected + c.logEnd) << c.reader;
    }
}

// A damaged base must not bury the log under one line per game.
TEST_F(PgnToolsTest, GamesWithAMoveThatCannotBePlayedAreListedUpToTwenty) {
    std::string text;
    for (int n = 0; n < 21; n++) text += pgnGame({"", "A", "B", "1-0", "", "", ""}, "1. Kxe8");
    std::string path = file("cut.pgn", text);
    logClear();
    PositionList list = emptyList(10);
    list.count = 0;
    loadPgnTrainingPositions(&list, path, 1, false, false);
    const std::string& log = trainingLogText();
    EXPECT_NE(log.find("of game 20 in"), std::string::npos) << log;
    EXPECT_EQ(log.find("of game 21 in"), std::string::npos) << log;
    EXPECT_NE(log.find("21 games of " + path + " read up to a move that cannot be played (the first 20 are listed)\r\n"),
              std::string::npos)
        << log;
}

// ---------------------------------------------------------------- positions of a net

TEST_F(PgnToolsTest, NetPositionsAreQuietLegalAndCoveredByTheNet) {
    ChessBaseNet* net = positionNets[GeneralNetIndex];
    for (const char* name : {"sf-eth.pgn", "sf-eth-frc.pgn"}) {
        size_t games = replayGames(sampleGames(name)).size();
        PositionList list = emptyList(1000);
        list.count = 0;
        int32_t count = pgnToPositionList(&list, sampleGames(name), net);
        EXPECT_EQ(count, list.count);
        EXPECT_GT(count, int32_t(games / 2)) << name;
        EXPECT_LE(count, int32_t(games)) << name;
        for (int i = 0; i < list.count; i++) {
            const PositionRecord& record = list.records[i];
            EXPECT_TRUE(net->isApplicable(record.position)) << record.text;
            EXPECT_FLOAT_EQ(record.result, 0.5f);
            expectTextMatchesPosition(record);
            if (i > 0) {
                EXPECT_NE(std::memcmp(record.position.board, list.records[i - 1].position.board, 64), 0);
            }
        }
    }
}

TEST_F(PgnToolsTest, NetPositionsStopAtAFullListAndSkipNetsThatNeverApply) {
    ChessBaseNet* general = positionNets[GeneralNetIndex];
    PositionList list = emptyList(3);
    list.count = 0;
    guiSettings.DisplayInfo = 1;
    logClear();
    EXPECT_EQ(pgnToPositionList(&list, sampleGames("sf-eth.pgn"), general), 3);
    EXPECT_EQ(guiSettings.DisplayInfo, 1);  // searched without reports, then given back
    guiSettings.DisplayInfo = 0;
    EXPECT_NE(trainingLogText().find("Position list contains 3 positions\r\n"), std::string::npos)
        << trainingLogText();

    // Openings never reach an ending of king and pawns.
    ChessBaseNet* pawnEnding = positionNets[0];
    PositionList other = emptyList(10);
    other.count = 0;
    appendPositionText(other, StartFen, 0);
    std::string path = file("opening.pgn", pgnGame({"", "A", "B", "1-0", "", "", ""}, TenPlies));
    EXPECT_EQ(pgnToPositionList(&other, path, pawnEnding), 1);
}

}  // namespace
