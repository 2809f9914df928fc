// Book files: 10-byte records (key u64, value i16, little-endian) back to back
// with no header. Loading merges a file into the book; saving writes the book
// through a temporary file, filtering statistics entries by games and score.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "book/opening_book.h"

constexpr int BookRecordSize = 10;
constexpr const char* DefaultBookFile = "TestBook.obk";

// Relative names are found in the program's directory, absolute ones as given.
std::string bookFilePath(const std::string& fileName);
// Only set values can come from a file: the empty mark and the statistics
// codes (which no saved file holds) are refused.
bool isLoadableBookValue(int16_t value);

// Merges the file's records into openingBook (made when there is none yet).
bool loadBook(const std::string& fileName);
// A statistics entry is written (as value 0) only with at least minGames games
// and the mover's score percentage at least minPercent; other entries always.
bool writeBookRecord(std::FILE* file, const BookEntry& entry, int minGames, float minPercent);
// The number of records saveBook would write with the filter.
int countSavedRecords(OpeningBook& book, int minGames, float whiteMinPercent, float blackMinPercent);
// Writes every entry, bucket by bucket along each chain. The old file is
// replaced only when the new one was written whole; statistics entries that
// were written then hold value 0. False (with a message) when it failed;
// the system's reason, naming the file, goes to error when a place is given.
// A stop raised before the file takes its name leaves the old file, without
// a message.
bool saveBook(OpeningBook& book, const std::string& path, int minGames, float whiteMinPercent,
              float blackMinPercent, std::string* error = nullptr, const std::atomic<bool>* stop = nullptr);
