// PGN reader speed on tag sections: one game whose distinct tags are kept
// apart by blank lines, at doubling sizes. A reader linear in the section's
// length keeps the time per tag flat as the count doubles.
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
    return 0;
}
