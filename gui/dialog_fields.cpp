// Reading numbers and texts of dialog fields.
#include "gui/dialog_fields.h"

#include "chess/text_encoding.h"

namespace {

// Digits from the position on, up to the first non-digit; false when there is
// none or the value passes the limit.
bool readDigits(const std::string& text, size_t i, uint64_t limit, uint64_t& value) {
    value = 0;
    size_t start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
        value = value * 10 + uint64_t(text[i] - '0');
        if (value > limit) return false;
    }
    return i > start;
}

size_t skipSpaces(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
    return i;
}

}  // namespace

uint32_t parseUnsignedField(const std::string& text) {
    uint64_t value;
    return readDigits(text, skipSpaces(text), UINT32_MAX, value) ? uint32_t(value) : 0;
}

int32_t parseSignedField(const std::string& text) {
    size_t i = skipSpaces(text);
    bool negative = i < text.size() && text[i] == '-';
    if (negative) i++;
    uint64_t value;
    if (!readDigits(text, i, negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX), value)) return 0;
    return negative ? int32_t(-int64_t(value)) : int32_t(value);
}

// Names and paths are UTF-8, and the fields hold characters, not bytes: a
// name in Cyrillic keeps as many letters as one in Latin.
std::string cutText(const std::string& text, size_t maxChars) {
    return text.substr(0, utf8CharactersLength(text, maxChars));
}

std::string keptOrEdited(const std::string& stored, const std::string& shown, const std::string& edited,
                         size_t maxChars) {
    return edited == shown ? stored : cutText(edited, maxChars);
}
