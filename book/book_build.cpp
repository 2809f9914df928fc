// The book builder: reads the games of a PGN file one after another and adds
// their opening positions to the book as statistics entries.
#include "book/book_build.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "book/opening_book.h"
#include "chess/fen.h"
#include "chess/game_record.h"
#include "chess/make_move.h"
#include "chess/pgn.h"
#include "engine/new_game.h"
#include "common/run_mode.h"
#include "platform/data_file_check.h"
#include "platform/file_open.h"

BookBuildOptions bookBuildOptions;

namespace {

constexpr const char* StandardStartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
constexpr size_t BuildMovetextSize = 100001;

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};

// A game whose start position does not read adds nothing: playing its moves
// from whatever position came before would store positions of no game.
bool setUpGameStart(const PgnHeader& header) {
    const char* fen = header.fen[0] ? header.fen : StandardStartFen;
    if (!parseFen(currentPosition, fen, std::strlen(fen), currentCastling)) return false;
    chess960 = pgnGameIsChess960(header, currentPosition);
    return true;
}

// An unknown result (Running) counts as lost by both sides.
int16_t codeForMover(GameResult result, int mover) {
    if (result == Draw) return MoverDrew;
    if ((result == WhiteWins && mover == White) || (result == BlackWins && mover == Black)) return MoverWon;
    return MoverLost;
}

void addGamePositions(OpeningBook& book, GameRecord& record, GameResult result) {
    const BookBuildOptions& options = bookBuildOptions;
    for (int i = 0; i < 2 * options.maxMoves && i < record.plyCount && i < GameRecordSlots; i++) {
        char text[MoveTextSize + 1];
        std::memcpy(text, record.moveText[i], MoveTextSize);
        text[MoveTextSize] = 0;
        if (!applyTextMove(text, currentPosition, false, record)) return;
        if (i < 2 * options.firstMove - 2) continue;
        int mover = currentPosition.sideToMove ^ 1;
        addBookEntry(book, bookKeyOf(currentPosition), codeForMover(result, mover), uint8_t(mover), true);
    }
}

void clearWorkRecord(GameRecord& record) {
    std::memset(record.moveText, 0, sizeof record.moveText);
    record.plyCount = 0;
}

void addNote(std::vector<std::string>* notes, std::string line) {
    if (notes && !line.empty()) notes->push_back(std::move(line));
}

// The one call up into engine control: the builder replays every game on the
// current game record, and only engine control knows how to start a new game
// (table, clocks, the interface's panel) afterwards.
void startNewGameAfterBuild() { newGame(1, nullptr); }

}  // namespace

int buildBookFromPgn(const std::string& path, std::vector<std::string>* notes, const std::atomic<bool>* stop) {
    platform::DataFileCheck check;
    std::unique_ptr<std::FILE, FileCloser> file(platform::openDataFile(path, check, true));
    if (!file) return 0;
    if (!openingBook) createOpeningBook();
    std::vector<char> movetext(BuildMovetextSize);
    auto record = std::make_unique<GameRecord>();
    PgnGameReader reader;
    reader.file = file.get();
    GamesCutShort cutShort{path};

    int games = 0;
    while (bookBuildOptions.maxGames >= 0 && !(stop && stop->load())) {
        clearWorkRecord(*record);
        PgnHeader header;
        if (!readNextPgnGame(reader, header, movetext.data(), movetext.size())) break;
        GameLoss loss;
        loss.movetextLimit = movetext.size() - 1;
        loss.movetextLost = reader.movetextLost;
        loss.variant = header.variant;
        loss.startUnreadable = loss.variant.empty() && !setUpGameStart(header);
        if (!loss.passedOver()) {
            parseMovetext(*record, movetext.data(), currentPosition, &loss.read);
            setUpGameStart(header);
            addGamePositions(*openingBook, *record, pgnResultCode(header));
        }
        addNote(notes, cutShort.note(loss, games + 1));
        games++;
        if (games % 8 == 0) postStatusMessage(std::to_string(games));
        if (games > bookBuildOptions.maxGames || !pgnGameFollows(reader)) break;
    }
    file.reset();
    for (std::string& line : cutShort.summary()) addNote(notes, std::move(line));
    startNewGameAfterBuild();
    return games;
}
