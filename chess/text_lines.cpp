// The one reader of text lines: line ends, the byte-order mark and NUL bytes.
#include "chess/text_lines.h"

namespace {

constexpr unsigned char ByteOrderMark[3] = {0xEF, 0xBB, 0xBF};

// The bytes of a file or of a text in memory, one at a time; a byte read may
// be put back.
struct FileBytes {
    std::FILE* file;
    int get() { return std::getc(file); }
    void putBack(int c) { std::ungetc(c, file); }
};

struct MemoryBytes {
    TextInMemory& text;
    int get() { return text.at < text.bytes.size() ? (unsigned char)text.bytes[text.at++] : EOF; }
    void putBack(int) { text.at--; }
};

// After the first byte of a line, which is the mark's first: passes over the
// rest of a byte-order mark and gives the byte after it. The bytes of a mark
// that breaks off are text: those that matched are held (at most two) and
// the first of them is given; the byte that did not match stays in the file.
template <class Bytes>
int passByteOrderMark(Bytes& in, TextReadPlace& place) {
    unsigned char matched = 1;
    while (matched < sizeof ByteOrderMark) {
        int c = in.get();
        if (c == ByteOrderMark[matched]) {
            matched++;
            continue;
        }
        if (c != EOF) in.putBack(c);
        for (unsigned char i = 0; i < matched; i++) place.held[i] = ByteOrderMark[i];
        place.heldCount = matched;
        place.heldRead = 1;
        return place.held[0];
    }
    return in.get();
}

// The first byte of a line is looked at for a mark; the byte after a mark
// begins no line, so a second mark is text.
template <class Bytes>
int nextByte(Bytes& in, TextReadPlace& place) {
    if (place.heldRead < place.heldCount) return place.held[place.heldRead++];
    int c = in.get();
    if (!place.atLineStart) return c;
    place.atLineStart = false;
    return c == ByteOrderMark[0] ? passByteOrderMark(in, place) : c;
}

// The next character of the text: every line end reads as '\n' and a NUL as a
// blank.
template <class Bytes>
int nextTextChar(Bytes& in, TextReadPlace& place) {
    int c = nextByte(in, place);
    if (c == 0) return ' ';
    if (c == '\r') {
        int next = in.get();
        if (next != '\n' && next != EOF) in.putBack(next);
        c = '\n';
    }
    if (c == '\n') place.atLineStart = true;
    return c;
}

template <class Bytes>
size_t readPiece(Bytes in, TextReadPlace& place, char* piece, size_t size) {
    if (!piece || size == 0) return 0;
    size_t n = 0;
    int c = 0;
    while (n + 1 < size && (c = nextTextChar(in, place)) != EOF) {
        piece[n++] = char(c);
        if (c == '\n') break;
    }
    piece[n] = 0;
    return n;
}

}  // namespace

size_t readLinePiece(std::FILE* file, TextReadPlace& place, char* piece, size_t size) {
    if (!file) {
        if (piece && size > 0) piece[0] = 0;
        return 0;
    }
    return readPiece(FileBytes{file}, place, piece, size);
}

size_t readLinePiece(TextInMemory& text, TextReadPlace& place, char* piece, size_t size) {
    return readPiece(MemoryBytes{text}, place, piece, size);
}

void skipRestOfLine(std::FILE* file, TextReadPlace& place) {
    int c;
    FileBytes in{file};
    while (file && (c = nextTextChar(in, place)) != EOF && c != '\n') {
    }
}

bool readTextLine(std::FILE* file, TextReadPlace& place, std::string& line) {
    line.clear();
    bool read = false;
    int c;
    FileBytes in{file};
    while (file && (c = nextTextChar(in, place)) != EOF) {
        read = true;
        if (c == '\n') return true;
        line.push_back(char(c));
    }
    return read;
}
