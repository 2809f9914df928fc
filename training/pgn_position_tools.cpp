// The three PGN readers of the workbench. Each reads the games of one file in
// turn with the PGN reader, replays them on a position of its own and appends
// records to the caller's list; none of them reports a file it cannot open.
// The two that replay moves log each game that they do not read whole (a move
// that cannot be played, a start that does not read, a variation or comment
// left open, a movetext past the buffer), and how many there were.
#include "training/pgn_position_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chess/attacks.h"
#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/move_text.h"
#include "chess/movegen.h"
#include "chess/zobrist.h"
#include "common/run_mode.h"
#include "engine/new_game.h"
#include "eval/nets/neural_net_base.h"
#include "platform/data_file_check.h"
#include "platform/file_open.h"
#include "search/search_thread.h"
#include "training/display_info_off.h"
#include "training/quiet_position.h"
#include "training/stop_request.h"
#include "training/training_log.h"

namespace {

constexpr const char* StandardStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr size_t MovetextBufferSize = PgnMovetextSize + 1;
// Positions are taken from the first 160 plies of a game only.
constexpr int MaxUsedPlies = 160;
// Scores beyond this decide the game already and teach a net nothing.
constexpr int MaxQuietScore = 400;
constexpr int MaxPickAttempts = 100;
// Two picks of one game are at least this many plies apart, so that one game
// does not give near copies of one position.
constexpr int MinPickDistance = 5;
constexpr int GamesPerProgressLine = 128;
// A shorter game gives no training position.
constexpr int MinTrainingGamePlies = 5;
// Picks of a game from the standard start skip its opening plies.
constexpr int OpeningPliesNotPicked = 6;
// Positions with fewer pieces are not picked.
constexpr int MinPickedPieces = 5;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// One PGN file read game after game.
struct GameFile {
    FileHandle file;
    PgnGameReader pgn;
    std::vector<char> movetext;
    PgnHeader header{};
    int gameNumber = 0;  // of the game last read, from 1
    GamesCutShort cutShort;  // knows the file's path
};

bool openGames(GameFile& reader, const std::string& path) {
    platform::DataFileCheck check;
    reader.file.reset(platform::openDataFile(path, check, true));
    if (!reader.file) return false;
    reader.cutShort.path = path;
    reader.pgn.file = reader.file.get();
    reader.movetext.assign(MovetextBufferSize, 0);
    return true;
}

bool readNextGame(GameFile& reader) {
    if (!readNextPgnGame(reader.pgn, reader.header, reader.movetext.data(), reader.movetext.size())) return false;
    reader.gameNumber++;
    return true;
}

// A game not read whole gives only the positions before what was lost; the
// log says which game and what, so that the file can be mended.
void noteGameCutShort(GameFile& reader, const GameLoss& loss) {
    std::string line = reader.cutShort.note(loss, reader.gameNumber);
    if (!line.empty()) logAppend(line + "\r\n");
}

void reportGamesCutShort(const GameFile& reader) {
    std::vector<std::string> lines = reader.cutShort.summary();
    if (lines.empty()) return;
    for (const std::string& line : lines) logAppend(line + "\r\n");
    logShow();
}

bool hasRoom(const PositionList* list) { return list && list->records && list->count < list->capacity; }

void clearRecord(GameRecord& record) {
    std::memset(record.moveText, 0, sizeof record.moveText);
    for (std::string& comment : record.comment) comment.clear();
    record.plyCount = 0;
}

// The game's start position (its FEN tag or the standard start) with the
// Chess960 flag it calls for. A start that does not read gives no game: its
// moves played on another position would make positions of no game.
bool setUpGameStart(const PgnHeader& header, Position& pos) {
    const char* fen = header.fen[0] ? header.fen : StandardStartFen;
    if (!parseFen(pos, fen, std::strlen(fen), currentCastling)) return false;
    chess960 = pgnGameIsChess960(header, pos) ? 1 : 0;
    return true;
}

// Plays the movetext into the record (moves as text, comments with their
// moves) and leaves pos at the start position. A game of another variant
// than chess, or whose start does not read, gives nothing.
bool readGameIntoRecord(GameFile& reader, GameRecord& record, Position& pos) {
    GameLoss loss;
    loss.movetextLimit = reader.movetext.size() - 1;
    loss.movetextLost = reader.pgn.movetextLost;
    loss.variant = reader.header.variant;
    loss.startUnreadable = loss.variant.empty() && !setUpGameStart(reader.header, pos);
    bool played = !loss.passedOver();
    if (played) {
        clearRecord(record);
        record.startPosition = pos;
        parseMovetext(record, reader.movetext.data(), pos, &loss.read);
        pos = record.startPosition;
    }
    noteGameCutShort(reader, loss);
    return played;
}

// Plays the move text of one record slot, a null move included; false (pos
// unchanged) when it cannot be played, an empty slot among them.
bool playRecordedMove(const GameRecord& record, int slot, Position& pos) {
    char text[MoveTextSize + 1];
    std::memcpy(text, record.moveText[slot], MoveTextSize);
    text[MoveTextSize] = 0;
    if (isNullMoveText(text)) return applyNullMove(pos, nullptr);
    int fromFile, fromRow, toFile, toRow;
    PieceType pieceType = AnyPieceType, promotion = Queen;
    parseSanMove(text, pos, fromFile, fromRow, toFile, toRow, pieceType, promotion);
    return applyMoveFromSquares(pos, fromFile, fromRow, toFile, toRow, pieceType, nullptr, promotion);
}

int usedPlies(const GameRecord& record) { return std::min(int(record.plyCount), MaxUsedPlies); }

void appendPosition(PositionList& list, const Position& pos, GameResult code, float result) {
    PositionRecord& record = list.records[list.count++];
    writeFen(record.text, pos);
    record.position = pos;
    keepOwnCastling(record);
    record.caption[0] = 0;
    record.resultCode = code;
    record.result = result;
    record.depth = 0;
}

// ---------------------------------------------------------------- match scan

struct RoundTally {
    int32_t round = -1;
    double points = 0;
};

void countMatchGame(MatchStats& stats, const PgnHeader& header, bool playerIsWhite, GameResult result, bool won) {
    if (stats.playerName.empty() || stats.opponentName.empty()) {
        stats.playerName = playerIsWhite ? header.white : header.black;
        stats.opponentName = playerIsWhite ? header.black : header.white;
        stats.timeControl = header.timeControl;
    }
    if (result == Draw) {
        stats.draws++;
        return;
    }
    int32_t* buckets = won ? stats.winsByLength : stats.lossesByLength;
    (won ? stats.wins : stats.losses)++;
    // The ply count plus one below the bound, said without adding to a tag's
    // number, which may be as large as a number read from a file can be.
    for (int k = 0; k < GameLengthBuckets; k++)
        if (header.plyCount < GameLengthBounds[k] - 1) buckets[k]++;
}

// The two games of a round share their start with colours reversed; a round
// whose points stay below one is an opening the player handled badly.
void tallyRound(RoundTally& tally, PositionList* list, const PgnHeader& header, double score) {
    if (header.round == tally.round) {
        tally.points += score;
        if (tally.points < 1.0 && header.fen[0] && hasRoom(list)) appendPositionText(*list, header.fen, 0);
    } else {
        tally.points = score;
    }
    tally.round = header.round;
}

// ---------------------------------------------------------------- net positions

bool hasLegalMove(const Position& pos) {
    MoveList list;
    generateLegalMoves(pos, list);
    return list.count > 0;
}

// A position worth a net's training: the net covers it, enough pawns and men
// remain for a game still to be played, and the side to move can move.
bool qualifiesForNet(const ChessBaseNet& net, const Position& pos) {
    return net.isApplicable(pos) && popCount(pos.pieces[Pawn]) >= 4 && popCount(pos.occupied) >= 4 &&
           hasLegalMove(pos);
}

struct NetScan {
    const ChessBaseNet& net;
    SearchThread& thread;
    PositionList& list;
    uint8_t lastBoard[64];
    bool anyAdded = false;
};

// The game's first qualifying position, made quiet; at most one per game.
void addFirstQuietPosition(NetScan& scan, const GameRecord& record, Position pos) {
    int plies = usedPlies(record);
    for (int slot = 0; slot < plies; slot++) {
        if (!playRecordedMove(record, slot, pos) || !qualifiesForNet(scan.net, pos)) continue;
        Position quiet;
        quietPosition(quiet, pos, scan.thread);
        bool repeated = scan.anyAdded && std::memcmp(quiet.board, scan.lastBoard, 64) == 0;
        if (!scan.net.isApplicable(quiet) || std::abs(scan.thread.pvLines[0].score) > MaxQuietScore || repeated)
            return;
        appendPosition(scan.list, quiet, Running, 0.5f);
        std::memcpy(scan.lastBoard, quiet.board, 64);
        scan.anyAdded = true;
        return;
    }
}

// ---------------------------------------------------------------- training picks

// The engine score a comment starts with, from White's view, when it has one.
bool commentScore(const std::string& comment, bool negate, double& score) {
    const char* start = comment.c_str();
    char* end = nullptr;
    double value = std::strtod(start, &end);
    if (end == start || !std::isfinite(value)) return false;
    score = negate ? -value : value;
    return true;
}

bool scoreAgreesWithResult(double score, GameResult result) {
    if (result == WhiteWins) return score > 0.6;
    if (result == BlackWins) return score < -0.6;
    return std::fabs(score) < 3;
}

struct GamePicks {
    std::vector<int> plies;
    bool contains(int ply) const { return std::find(plies.begin(), plies.end(), ply) != plies.end(); }
    bool near(int ply) const {
        for (int p : plies)
            if (std::abs(p - ply) < MinPickDistance) return true;
        return false;
    }
};

// Comments hold the mover's score, so Black's moves have theirs negated.
bool pickAgreesWithComment(const GameRecord& record, int ply, GameResult result) {
    bool startWhite = record.startPosition.sideToMove == White;
    bool negate = startWhite ? (ply % 2 == 1) : (ply % 2 == 0);
    double score = 0;
    return commentScore(record.comment[ply], negate, score) && scoreAgreesWithResult(score, result);
}

GamePicks choosePicks(const GameRecord& record, int plies, int wanted, bool fromFen, bool commentFilter,
                      GameResult result) {
    GamePicks picks;
    for (int attempt = 0; attempt < MaxPickAttempts && int(picks.plies.size()) < wanted; attempt++) {
        int ply = int(uint32_t(drawMainRandom()) % uint32_t(plies));
        if (commentFilter && !pickAgreesWithComment(record, ply, result)) continue;
        if (!fromFen && ply < OpeningPliesNotPicked) continue;
        if (picks.near(ply)) continue;
        picks.plies.push_back(ply);
    }
    return picks;
}

float resultLabel(GameResult result) { return result == WhiteWins ? 1.0f : result == BlackWins ? 0.0f : 0.5f; }

// Far from the end of the game the result says less about the position, so
// its label is pulled towards a draw by up to 0.05.
float blendedLabel(GameResult result, int plies, int ply) {
    float label = resultLabel(result);
    float pull = float(std::min(plies - ply, 40)) * 0.00125f;
    if (label == 0.0f) return label + pull;
    if (label == 1.0f) return label - pull;
    return label;
}

void addPickedPositions(PositionList* list, const GameRecord& record, const GamePicks& picks, int plies,
                        GameResult result, bool resultBlend) {
    Position pos = record.startPosition;
    for (int slot = 0; slot < plies; slot++) {
        if (!playRecordedMove(record, slot, pos)) return;
        if (!picks.contains(pos.ply) || popCount(pos.occupied) < MinPickedPieces || !hasRoom(list)) continue;
        float label = resultBlend ? blendedLabel(result, plies, pos.ply) : resultLabel(result);
        appendPosition(*list, pos, result, label);
    }
}

// Whether a game gives training positions; when it does not, the tally
// counts why.
bool gameIsUsable(const PgnHeader& header, int plies, TrainingGamesTally& tally) {
    if (pgnResultCode(header) == Running) tally.unfinished++;
    else if (header.timeForfeit) tally.lostOnTime++;
    else if (plies < MinTrainingGamePlies) tally.tooShort++;
    else return true;
    return false;
}

void showGamesLoaded(int games) {
    char text[64];
    std::snprintf(text, sizeof text, "Loaded %d Games", games);
    logShow(text);
}

}  // namespace

int32_t scanMatchPgn(PositionList* list, const std::string& path, MatchStats* stats, const std::string& player,
                     const std::atomic<bool>* stop) {
    GameFile reader;
    if (!openGames(reader, path)) return list ? list->count : 0;
    RoundTally tally;
    while ((!list || hasRoom(list)) && !stopRaised(stop) && readNextGame(reader)) {
        const PgnHeader& header = reader.header;
        if (header.variant[0]) continue;  // not a game of chess
        bool white = std::strstr(header.white, player.c_str()) != nullptr;
        bool black = std::strstr(header.black, player.c_str()) != nullptr;
        if (white && black) continue;
        GameResult result = pgnResultCode(header);
        bool won = (white && result == WhiteWins) || (black && result == BlackWins);
        bool decisive = result == WhiteWins || result == BlackWins;
        double score = won ? 1.0 : decisive ? 0.0 : 0.5;
        if (stats && result != Running) countMatchGame(*stats, header, white, result, won);
        tallyRound(tally, list, header, score);
    }
    return list ? list->count : 0;
}

int32_t pgnToPositionList(PositionList* list, const std::string& path, ChessBaseNet* net,
                          const std::atomic<bool>* stop) {
    DisplayInfoOff quietInterface;
    GameFile reader;
    if (!list || !net || !openGames(reader, path)) return 0;
    auto thread = std::make_unique<SearchThread>();
    auto record = std::make_unique<GameRecord>();
    NetScan scan{*net, *thread, *list, {}, false};
    Position pos{};
    while (hasRoom(list) && !stopRaised(stop) && readNextGame(reader)) {
        if (!readGameIntoRecord(reader, *record, pos)) continue;
        addFirstQuietPosition(scan, *record, pos);
    }
    reader.file.reset();
    reportGamesCutShort(reader);
    thread.reset();
    newGame(1, nullptr);
    // The workbench's count goes to its log, not over the game on the board.
    logAppend("Position list contains " + std::to_string(list->count) + " positions\r\n");
    return list->count;
}

int32_t loadPgnTrainingPositions(PositionList* list, const std::string& path, int32_t picksPerGame,
                                 bool commentFilter, bool resultBlend, const std::atomic<bool>* stop,
                                 TrainingGamesTally* tally) {
    int wanted = std::max(picksPerGame, 1);
    GameFile reader;
    if (!openGames(reader, path)) return 0;
    auto record = std::make_unique<GameRecord>();
    Position pos{};
    int games = 0;
    TrainingGamesTally ownTally;
    TrainingGamesTally& counted = tally ? *tally : ownTally;
    while (!stopRaised(stop) && readNextGame(reader)) {
        counted.read++;
        if (!readGameIntoRecord(reader, *record, pos)) {
            counted.startUnreadable++;
            continue;
        }
        int plies = usedPlies(*record);
        if (!gameIsUsable(reader.header, plies, counted)) continue;
        GameResult result = pgnResultCode(reader.header);
        bool fromFen = reader.header.fen[0] != 0;
        GamePicks picks = choosePicks(*record, plies, wanted, fromFen, commentFilter, result);
        int32_t before = list ? list->count : 0;
        addPickedPositions(list, *record, picks, plies, result, resultBlend);
        if (hasRoom(list) && list->count == before) counted.nothingToPick++;
        if (++games % GamesPerProgressLine == 0) showGamesLoaded(games);
    }
    reportGamesCutShort(reader);
    return games;
}

std::string unusedGamesText(const TrainingGamesTally& tally, bool commentFilter) {
    std::vector<std::pair<int, std::string>> reasons = {
        {tally.startUnreadable, "whose start position does not read"},
        {tally.unfinished, "without a result"},
        {tally.lostOnTime, "lost on time"},
        {tally.tooShort, "shorter than " + std::to_string(MinTrainingGamePlies) + " plies"},
        {tally.nothingToPick, "without a position to pick"},
    };
    std::string why;
    for (const auto& [count, reason] : reasons) {
        if (count == 0) continue;
        if (!why.empty()) why += ", ";
        why += std::to_string(count) + " " + reason;
    }
    std::string text = tally.read == 1 ? std::string("the 1 game read gives no position")
                                       : "none of the " + std::to_string(tally.read) + " games read gives a position";
    if (!why.empty()) text += " (" + why + ")";
    if (tally.nothingToPick == 0) return text;
    text += "; picks are taken from ply ";
    text += std::to_string(OpeningPliesNotPicked) + " of a game from the start up to its last move, with " +
            std::to_string(MinPickedPieces) + " pieces or more";
    if (commentFilter) text += " and a score in the comment that agrees with the result";
    return text;
}
