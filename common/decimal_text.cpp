// A number taken from its leading digits would be a value the writer never
// wrote, so the whole token must be read.
#include "common/decimal_text.h"

#include <cstdlib>
#include <string>

std::optional<double> wholeDecimalNumber(std::string_view token) {
    if (token.empty() || token.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
    std::string text(token);
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}
