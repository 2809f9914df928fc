// Reads the bitbase container entry by entry and runs the matching entries
// through the five decoding stages into the caller's buffer.
#include "eval/bitbases/bitbase_archive.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "eval/bitbases/bitbase_decoder.h"
#include "platform/data_file_check.h"

namespace {

struct EntryHeader {
    int kind = 0;
    int nameLength = 0;
    int64_t packedSize = 0;
};

enum class HeaderRead { Ok, EndOfFile, Damaged };

// The file's own limits are upper bounds only; negative lengths and kinds are
// refused as well, since they can only come from a damaged file.
bool headerInRange(const EntryHeader& header) {
    return header.kind >= ArchiveMinKind && header.kind <= ArchiveMaxKind && header.nameLength >= 0 &&
           header.nameLength <= ArchiveMaxNameLength && header.packedSize >= 0 &&
           header.packedSize <= ArchiveMaxPackedSize;
}

// Fewer bytes than a header after the last entry are padding: the entries
// before them stand. A whole header must be in range.
HeaderRead readEntryHeader(std::FILE* file, EntryHeader& header) {
    uint8_t raw[ArchiveHeaderSize];
    if (std::fread(raw, 1, ArchiveHeaderSize, file) != size_t(ArchiveHeaderSize)) return HeaderRead::EndOfFile;
    header.kind = int8_t(raw[0]);
    header.nameLength = int16_t(uint16_t(raw[2] | raw[3] << 8));
    header.packedSize = int32_t(uint32_t(raw[4]) | uint32_t(raw[5]) << 8 | uint32_t(raw[6]) << 16 |
                                uint32_t(raw[7]) << 24);
    return headerInRange(header) ? HeaderRead::Ok : HeaderRead::Damaged;
}

bool readExactly(std::FILE* file, void* target, int64_t length) {
    return length == 0 || std::fread(target, 1, size_t(length), file) == size_t(length);
}

// A stored terminating zero ends the name.
bool isBitbaseEntryName(const char* name, int length) {
    size_t n = 0;
    while (n < size_t(length) && name[n] != 0) n++;
    if (n != std::strlen(BitbaseFileName)) return false;
    for (size_t i = 0; i < n; i++) {
        int stored = std::tolower(static_cast<unsigned char>(name[i]));
        if (stored != std::tolower(static_cast<unsigned char>(BitbaseFileName[i]))) return false;
    }
    return true;
}

// A file that ends inside an entry, or an entry header out of range.
std::string entryFault(const std::string& path, int entry, HeaderRead read) {
    const std::string where = "entry " + std::to_string(entry);
    return platform::damagedFileText(path, read == HeaderRead::EndOfFile ? "cut short inside " + where
                                                                          : "the header of " + where + " is out of range");
}

struct WorkBuffers {
    std::unique_ptr<uint8_t[]> first;
    std::unique_ptr<uint8_t[]> second;
    std::unique_ptr<uint32_t[]> links;

    bool allocate() {
        first.reset(new (std::nothrow) uint8_t[ArchiveWorkBufferSize]);
        second.reset(new (std::nothrow) uint8_t[ArchiveWorkBufferSize]);
        links.reset(new (std::nothrow) uint32_t[ArchiveWorkBufferSize]);
        return first && second && links;
    }
};

// The packed bytes stand in the first buffer; the stages alternate between the
// two buffers, and the last stage writes into the destination.
int64_t decodeEntry(WorkBuffers& work, size_t packedSize, uint8_t* destination, size_t room) {
    int64_t n = arithmeticDecode(work.first.get(), packedSize, work.second.get(), ArchiveWorkBufferSize);
    if (n < 0) return -1;
    n = runLengthDecode(work.second.get(), size_t(n), work.first.get(), ArchiveWorkBufferSize);
    if (n < 0) return -1;
    moveToFrontDecode(work.first.get(), size_t(n));
    n = inverseBwt(work.first.get(), size_t(n), work.second.get(), ArchiveWorkBufferSize, work.links.get(),
                   ArchiveWorkBufferSize);
    if (n < 0) return -1;
    return runLengthDecode(work.second.get(), size_t(n), destination, room);
}

}  // namespace

int64_t loadBitbaseArchive(const std::string& path, uint8_t* destination, size_t capacity, std::string* problem) {
    std::string ignored;
    std::string& fault = problem ? *problem : ignored;
    fault.clear();
    platform::DataFileCheck check;
    platform::DataFile opened(platform::openDataFile(path, check));
    std::FILE* file = opened.get();
    if (!file) {
        fault = check.problem;
        return -1;
    }
    EntryHeader header;
    HeaderRead firstRead = readEntryHeader(file, header);
    if (firstRead != HeaderRead::Ok) {
        // An empty file ends here too.
        fault = check.problem;
        if (fault.empty()) fault = entryFault(path, 1, firstRead);
        return -1;
    }
    WorkBuffers work;
    if (!work.allocate()) {
        fault = path + " cannot be decoded: not enough memory";
        return -1;
    }

    int64_t total = 0;
    char name[ArchiveMaxNameLength + 1];
    for (int entry = 1;; entry++) {
        std::memset(name, 0, sizeof name);
        if (!readExactly(file, name, header.nameLength) || !readExactly(file, work.first.get(), header.packedSize)) {
            fault = entryFault(path, entry, HeaderRead::EndOfFile);
            return -1;
        }
        EntryHeader next;
        HeaderRead nextRead = readEntryHeader(file, next);
        if (nextRead == HeaderRead::Damaged) {
            fault = entryFault(path, entry + 1, nextRead);
            return -1;
        }

        if (header.packedSize != 0 && isBitbaseEntryName(name, header.nameLength)) {
            int64_t n = decodeEntry(work, size_t(header.packedSize), destination + total, capacity - size_t(total));
            if (n < 0) {
                fault = platform::damagedFileText(path, "entry " + std::to_string(entry) + " does not decode");
                return -1;
            }
            total += n;
        }
        if (nextRead == HeaderRead::EndOfFile) break;
        header = next;
    }
    return total;
}
