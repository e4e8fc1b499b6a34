/*
 * Decodes headers without checking bounds; a wrong id only clears the flag, and the other fields
 * are filled all the same.
 */
#include "chunk_headers.h"

#include <cstring>

#include "numbers.h"

FileHeader parse_file_header(const std::uint8_t* bytes) {
    return {std::memcmp(bytes, "MThd", 4) == 0, read_be32(bytes + 4), read_be16(bytes + 8), read_be16(bytes + 10),
            read_be16(bytes + 12)};
}

ChunkHeader parse_chunk_header(const std::uint8_t* bytes) {
    return {std::memcmp(bytes, "MTrk", 4) == 0, read_be32(bytes + 4)};
}
