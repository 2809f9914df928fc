// The opening book table: buckets with overflow chains, adding positions as set
// values or as game statistics, finding and unlinking them, and copying a table.
#include "book/opening_book.h"

#include <cstdio>
#include <string>

#include "chess/zobrist.h"
#include "common/run_mode.h"

OpeningBook* openingBook = nullptr;

OpeningBook::OpeningBook()
    : buckets(new BookEntry[BookBucketCount]), overflow(new BookEntry[BookOverflowCount]) {}

OpeningBook& createOpeningBook() {
    // The old table is freed only here; the book is otherwise kept until the
    // process ends, so a thread still running at exit never sees it destroyed.
    delete openingBook;
    openingBook = new OpeningBook();
    return *openingBook;
}

uint64_t bookKeyOf(const Position& pos) {
    return computeHash(pos.board, pos.sideToMove, pos.enPassant, pos.castlingRights);
}

namespace {

void showMessage(const char* format, int a, int b = 0, int c = 0) {
    if (runMode != Gui) return;
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    postStatusMessage(text);
}

// Counters stop at their limit rather than wrap to a tiny count.
void countOne(uint16_t& counter) {
    if (counter < UINT16_MAX) counter++;
}

void countGame(BookEntry& entry, int16_t code, uint8_t mover) {
    entry.mover = mover;
    if (code == MoverWon) countOne(entry.wins);
    else if (code == MoverDrew) countOne(entry.draws);
    else if (code == MoverLost) countOne(entry.losses);
}

// The entry that holds the key, or the empty entry where it goes (a fresh
// overflow entry at the chain's end); null when the pool is used up.
BookEntry* placeForKey(OpeningBook& book, uint64_t key) {
    BookEntry* entry = &book.buckets[bookBucketOf(key)];
    if (entry->isEmpty()) return entry;
    while (entry->key != key) {
        if (!entry->next) {
            if (book.overflowUsed >= BookOverflowCount) return nullptr;
            entry->next = &book.overflow[book.overflowUsed++];
            return entry->next;
        }
        entry = entry->next;
    }
    return entry;
}

void updateEntry(BookEntry& entry, int16_t value, uint8_t mover) {
    if (value < StatisticsValue) {
        entry.value = value;
        return;
    }
    if (entry.value == 0) entry.value = StatisticsValue;
    countGame(entry, value, mover);
}

void fillNewEntry(BookEntry& entry, uint64_t key, int16_t value, uint8_t mover) {
    BookEntry* next = entry.next;
    entry = BookEntry{};
    entry.next = next;
    entry.key = key;
    entry.mover = mover;
    if (value < StatisticsValue) {
        entry.value = value;
        return;
    }
    entry.value = StatisticsValue;
    countGame(entry, value, mover);
}

}  // namespace

const BookEntry* findBookEntry(const OpeningBook& book, uint64_t key) {
    for (const BookEntry* e = &book.buckets[bookBucketOf(key)]; e && !e->isEmpty(); e = e->next)
        if (e->key == key) return e;
    return nullptr;
}

bool addBookEntry(OpeningBook& book, uint64_t key, int16_t value, uint8_t mover, bool silent) {
    // NoScore is the table's own mark of an empty slot: stored, it would hide
    // a counted position.
    if (value == NoScore) return false;
    int bucket = bookBucketOf(key);
    BookEntry* entry = placeForKey(book, key);
    if (!entry) {
        showMessage("Book Full!", 0);
        return false;
    }
    if (!entry->isEmpty()) {
        if (!silent) showMessage("Position Exists. %d\nValue was %d now %d", bucket, entry->value, value);
        updateEntry(*entry, value, mover);
        return true;
    }
    book.positionCount++;
    fillNewEntry(*entry, key, value, mover);
    if (!silent) showMessage("Position Added. %d\nValue %d", bucket, value);
    return true;
}

bool addBookPosition(OpeningBook& book, Position& pos, int16_t value, bool silent) {
    pos.hash = bookKeyOf(pos);
    pos.pawnKingHash = computePawnKingHash(pos.board);
    return addBookEntry(book, pos.hash, value, uint8_t(pos.sideToMove ^ 1), silent);
}

bool removeBookKey(OpeningBook& book, uint64_t key, bool silent) {
    int bucket = bookBucketOf(key);
    BookEntry* head = &book.buckets[bucket];
    BookEntry* previous = nullptr;
    for (BookEntry* e = head; e && !e->isEmpty(); previous = e, e = e->next) {
        if (e->key != key) continue;
        book.positionCount--;
        if (!silent) showMessage("Position Removed. %d\nValue was %d", bucket, e->value);
        if (e != head) previous->next = e->next;
        else if (head->next) *head = *head->next;  // the successor's overflow entry is not reused
        else *head = BookEntry{};
        return true;
    }
    if (!silent) showMessage("Position does not exist. %d\n", bucket);
    return false;
}

bool removeBookPosition(OpeningBook& book, Position& pos, bool silent) {
    pos.hash = bookKeyOf(pos);
    pos.pawnKingHash = computePawnKingHash(pos.board);
    return removeBookKey(book, pos.hash, silent);
}

void copyOpeningBook(const OpeningBook& from, OpeningBook& to) {
    // Chains only ever link into the overflow pool, so a link is moved across
    // by its index there.
    auto relink = [&](BookEntry* next) -> BookEntry* {
        return next ? &to.overflow[next - from.overflow.get()] : nullptr;
    };
    for (int i = 0; i < BookBucketCount; i++) {
        to.buckets[i] = from.buckets[i];
        to.buckets[i].next = relink(from.buckets[i].next);
    }
    for (int i = 0; i < BookOverflowCount; i++) {
        to.overflow[i] = from.overflow[i];
        to.overflow[i].next = relink(from.overflow[i].next);
    }
    to.overflowUsed = from.overflowUsed;
    to.positionCount = from.positionCount;
}
