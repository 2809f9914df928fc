// UTF-8 and the one-byte encodings of game files.
#include "chess/text_encoding.h"

#include <cstdint>

namespace {

// The characters of Windows-1252 at 0x80-0x9F; the five bytes it leaves
// unassigned keep their Latin-1 control codes.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The bytes a UTF-8 sequence with this first byte takes; 0 for a byte that
// starts none.
size_t leadLength(unsigned char c) {
    return c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
}

// The length of the well-formed sequence at i, or 0 when none starts there.
size_t sequenceLength(std::string_view text, size_t i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    size_t length = leadLength(c);
    if (length == 0 || i + length > text.size()) return 0;
    for (size_t k = 1; k < length; k++)
        if (!isContinuation(static_cast<unsigned char>(text[i + k]))) return 0;
    unsigned char second = static_cast<unsigned char>(text[i + 1]);
    if (c == 0xE0 && second < 0xA0) return 0;   // over-long
    if (c == 0xED && second >= 0xA0) return 0;  // surrogate
    if (c == 0xF0 && second < 0x90) return 0;   // over-long
    if (c == 0xF4 && second >= 0x90) return 0;  // past U+10FFFF
    return length;
}

void appendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The Latin-1 bytes of UTF-8 text; false when a character is outside
// Latin-1 or among its control codes 0x80-0x9F, which a reader takes for
// Windows-1252 characters.
bool latin1Of(std::string_view utf8, std::string& out) {
    for (size_t i = 0; i < utf8.size(); i++) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
            continue;
        }
        if (c != 0xC2 && c != 0xC3) return false;
        char32_t code = char32_t(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        if (code < 0xA0) return false;
        out += char(code);
    }
    return true;
}

// The text without a sequence that its end leaves short.
std::string_view withoutCutCharacter(std::string_view text) {
    size_t start = text.size();
    while (start > 0 && text.size() - start < 3 && isContinuation(static_cast<unsigned char>(text[start - 1]))) start--;
    if (start == 0) return text;
    size_t lead = start - 1;
    size_t length = leadLength(static_cast<unsigned char>(text[lead]));
    return length > text.size() - lead ? text.substr(0, lead) : text;
}

bool isAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

bool isUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t length = sequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string utf8FromFileText(std::string_view text) {
    if (isUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        appendUtf8(out, byte >= 0x80 && byte < 0xA0 ? char32_t(Windows1252High[byte - 0x80]) : char32_t(byte));
    }
    return out;
}

std::string utf8FromCutFileText(std::string_view text) {
    std::string_view whole = withoutCutCharacter(text);
    return isUtf8(whole) ? std::string(whole) : utf8FromFileText(text);
}

std::string gameFileText(std::string_view text) {
    std::string utf8 = utf8FromFileText(text);
    std::string latin1;
    if (latin1Of(utf8, latin1) && (isAscii(latin1) || !isUtf8(latin1))) return latin1;
    return utf8;
}

size_t utf8CutLength(std::string_view text, size_t limit) {
    if (text.size() <= limit || !isUtf8(text)) return text.size() <= limit ? text.size() : limit;
    size_t length = limit;
    // Back over the continuation bytes to the start of the character that
    // the limit cuts.
    while (length > 0 && isContinuation(static_cast<unsigned char>(text[length]))) length--;
    return length;
}

size_t utf8CharactersLength(std::string_view text, size_t characters) {
    size_t length = 0;
    for (size_t counted = 0; counted < characters && length < text.size(); counted++) {
        size_t sequence = sequenceLength(text, length);
        length += sequence == 0 ? 1 : sequence;
    }
    return length;
}
