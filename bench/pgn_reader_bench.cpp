// PGN reader speed where a reader could slow down as the input grows: one
// game whose distinct tags are kept apart by blank lines, many games each
// with a comment that is never closed (the reader looks ahead for its close
// at every game's tags), and many games each with a comment that quotes tag
// lines with text between them and closes (the reader asks at every quoted
// tag line whether it closes), at doubling sizes. A reader linear in the
// input's length keeps the time per tag or game flat as the count doubles.
#include <chrono>
#include <cstdio>
#include <string>

#include "chess/pgn.h"

namespace {

std::string gameOfSpacedTags(int tags) {
    std::string text;
    for (int i = 0; i < tags; i++) text += "[Tag" + std::to_string(i) + " \"v\"]\n\n";
    return text + "1. e4 e5 *\n";
}

std::string gamesWithOpenComments(int games) {
    std::string text;
    for (int i = 0; i < games; i++) text += "[Event \"" + std::to_string(i) + "\"]\n\n1. e4 {never closed\n";
    return text;
}

std::string gamesQuotingTags(int games) {
    std::string text;
    for (int i = 0; i < games; i++) {
        text += "[Event \"" + std::to_string(i) + "\"]\n\n1. e4 {played before in\n";
        for (int quoted = 0; quoted < 8; quoted++) text += "[Event \"Open " + std::to_string(quoted) + "\"]\nand in\n";
        text += "the same year} e5 *\n";
    }
    return text;
}

// Reads every game of the text; the games read.
int readAllGames(const std::string& text) {
    PgnGameReader reader;
    reader.text.bytes = text;
    PgnHeader header;
    std::string movetext(PgnMovetextSize, 0);
    int games = 0;
    while (readNextPgnGame(reader, header, movetext.data(), movetext.size())) games++;
    return games;
}

}  // namespace

int main() {
    double firstPerTag = 0;
    for (int tags = 10000; tags <= 160000; tags *= 2) {
        std::string text = gameOfSpacedTags(tags);
        PgnHeader header;
        std::string movetext;
        auto start = std::chrono::steady_clock::now();
        bool found = readFirstPgnGameOfText(text, header, movetext);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double perTag = seconds / tags * 1e9;
        if (firstPerTag == 0) firstPerTag = perTag;
        std::printf("%6d spaced tags (%zu bytes): %.3f s, %.0f ns a tag (%.1fx the first)%s\n", tags, text.size(),
                    seconds, perTag, perTag / firstPerTag, found && movetext.find("e4") != std::string::npos ? "" : "  NOT READ");
    }
    firstPerTag = 0;
    for (int games = 10000; games <= 160000; games *= 2) {
        std::string text = gamesWithOpenComments(games);
        auto start = std::chrono::steady_clock::now();
        int read = readAllGames(text);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double perGame = seconds / games * 1e9;
        if (firstPerTag == 0) firstPerTag = perGame;
        std::printf("%6d games with open comments (%zu bytes): %.3f s, %.0f ns a game (%.1fx the first)%s\n", games,
                    text.size(), seconds, perGame, perGame / firstPerTag, read == games ? "" : "  WRONG COUNT");
    }
    firstPerTag = 0;
    for (int games = 10000; games <= 160000; games *= 2) {
        std::string text = gamesQuotingTags(games);
        auto start = std::chrono::steady_clock::now();
        int read = readAllGames(text);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double perGame = seconds / games * 1e9;
        if (firstPerTag == 0) firstPerTag = perGame;
        std::printf("%6d games quoting tags in comments (%zu bytes): %.3f s, %.0f ns a game (%.1fx the first)%s\n",
                    games, text.size(), seconds, perGame, perGame / firstPerTag, read == games ? "" : "  WRONG COUNT");
    }
    return 0;
}
