// Numbers read from outside text, a token at a time: a token counts as a
// number only when the whole of it is one.
#pragma once

#include <optional>
#include <string_view>

// The token's value when all of it is a decimal number ("0.75", "-1e-3");
// none for "0,75", "0.5x", "1..2", "7.5e", hex, "nan" or an empty token.
std::optional<double> wholeDecimalNumber(std::string_view token);
