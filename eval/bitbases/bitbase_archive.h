// The compressed container that ships the endgame bitbases: a sequence of named
// entries, of which only the one named like the bitbase file is decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr const char* BitbaseFileName = "EndgameBitbases.egb";

// Entry header: kind (i8), a reserved byte, nameLength (i16), packedSize (i32), little-endian.
constexpr size_t ArchiveHeaderSize = 8;
constexpr int ArchiveMinKind = 1;
constexpr int ArchiveMaxKind = 4;
constexpr int ArchiveMaxNameLength = 512;
constexpr int64_t ArchiveMaxPackedSize = 1200001;
// Each of the two byte buffers and the link table of the decoding stages.
constexpr size_t ArchiveWorkBufferSize = 1300000;

// Decodes every entry named like the bitbase file (any case) into destination,
// one after the other. Answers the bytes decoded (0 when no entry matches), or
// -1 when the file cannot be opened, a header is out of range, the data is cut
// short or damaged, or the result does not fit. On -1 for a file that is there,
// problem (when given) receives a sentence naming the file and the fault;
// otherwise it is left empty.
int64_t loadBitbaseArchive(const std::string& path, uint8_t* destination, size_t capacity,
                           std::string* problem = nullptr);
