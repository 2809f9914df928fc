// The one reader of text lines: line ends, the byte-order mark and NUL bytes.
#include "chess/text_lines.h"

namespace {

constexpr unsigned char ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// Passes over a byte-order mark at the start of the file. The bytes of a
// mark that breaks off are text: those that matched are held (at most two),
// the byte that did not match stays in the file.
void passByteOrderMark(std::FILE* file, TextReadPlace& place) {
    place.atFileStart = false;
    unsigned char matched = 0;
    while (matched < sizeof ByteOrderMark) {
        int c = std::getc(file);
        if (c == ByteOrderMark[matched]) {
            matched++;
            continue;
        }
        if (c != EOF) std::ungetc(c, file);
        for (unsigned char i = 0; i < matched; i++) place.held[i] = ByteOrderMark[i];
        place.heldCount = matched;
        place.heldRead = 0;
        return;
    }
}

int nextByte(std::FILE* file, TextReadPlace& place) {
    if (place.atFileStart) passByteOrderMark(file, place);
    if (place.heldRead < place.heldCount) return place.held[place.heldRead++];
    return std::getc(file);
}

// The next character of the text: every line end reads as '\n' and a NUL as a
// blank.
int nextTextChar(std::FILE* file, TextReadPlace& place) {
    int c = nextByte(file, place);
    if (c == 0) return ' ';
    if (c != '\r') return c;
    int next = std::getc(file);
    if (next != '\n' && next != EOF) std::ungetc(next, file);
    return '\n';
}

}  // namespace

size_t readLinePiece(std::FILE* file, TextReadPlace& place, char* piece, size_t size) {
    if (!piece || size == 0) return 0;
    size_t n = 0;
    int c = 0;
    while (file && n + 1 < size && (c = nextTextChar(file, place)) != EOF) {
        piece[n++] = char(c);
        if (c == '\n') break;
    }
    piece[n] = 0;
    return n;
}

void skipRestOfLine(std::FILE* file, TextReadPlace& place) {
    int c;
    while (file && (c = nextTextChar(file, place)) != EOF && c != '\n') {
    }
}

bool readTextLine(std::FILE* file, TextReadPlace& place, std::string& line) {
    line.clear();
    bool read = false;
    int c;
    while (file && (c = nextTextChar(file, place)) != EOF) {
        read = true;
        if (c == '\n') return true;
        line.push_back(char(c));
    }
    return read;
}
