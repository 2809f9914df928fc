// The encoding of names and other text in game files. The program holds such
// text as UTF-8. Files bring it as UTF-8 (as most files of today) or in one
// byte a character (Latin-1, which the PGN standard names, and the files the
// program wrote before); the program writes a name in one byte a character
// when Latin-1 holds it, as before, and in UTF-8 when it does not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Well-formed UTF-8: no stray continuation byte, no cut or over-long
// sequence, no surrogate and nothing past U+10FFFF.
bool isUtf8(std::string_view text);

// Text from a file as UTF-8: text that is UTF-8 as it is, any other text a
// character a byte. The bytes 0x80-0x9F are read as Windows-1252 reads them
// (the Euro sign, curved quotes, S and Z with caron, ...): a Western Windows
// wrote its names in that code page, and Latin-1 has only control codes there.
std::string utf8FromFileText(std::string_view text);

// Text that a reader cut after a number of bytes (a piece of a long line):
// the character that the cut splits is left out before the encoding is
// judged, so that UTF-8 text cut inside a character is still read as UTF-8.
// Text that is not UTF-8 before the cut is read whole as utf8FromFileText.
std::string utf8FromCutFileText(std::string_view text);

// A name for a game file: one byte a character when every character is in
// Latin-1 and those bytes do not read as UTF-8 (which a reader would take them
// for), UTF-8 otherwise. Text that is not UTF-8 is first read as a file's.
std::string gameFileText(std::string_view text);

// The length of the longest start of the text within limit bytes that does
// not end inside a UTF-8 sequence.
size_t utf8CutLength(std::string_view text, size_t limit);

// The length in bytes of the text's first characters, at most the given
// number of them: a cut there falls between two characters. A byte that
// starts no well-formed sequence counts as a character of its own.
size_t utf8CharactersLength(std::string_view text, size_t characters);
