// libFuzzer entry for tonvalo-expand: the copy of the input bytes, in memory.
//
// Besides the sanitizers' own findings, a copy that the expander reports as
// done must be a file that the expander copies again to the same bytes,
// whose header counts its chunks, and whose every track the converter walks
// to its end: every event complete, none begun by a data byte or an 0xF7.
// The copy of the bytes read from a file, whose chunks are counted before
// they are copied, is the copy of the bytes read from memory, held whole. A
// file that ends inside a chunk is said to, with that chunk and the file's
// size, exactly where the chunk headers say so.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "expand/expand.h"
#include "fuzz_support.h"
#include "midi/chunk_headers.h"
#include "midi/event_reader.h"

namespace {

// True when every event of the track data is whole and starts with a status
// byte the converter reads as such.
bool walks_cleanly(const std::uint8_t* data, const std::uint8_t* end) {
    constexpr ReadRules converter{.running_status = false, .f7_packets = false};
    for (const std::uint8_t* at = data; at < end;) {
        MidiEvent event;
        at = read_event(at, end, converter, 0, event);
        if (at == nullptr || event.status < 0x80 || event.status == 0xF7) return false;
    }
    return true;
}

// Checks every chunk of a copy: whole, counted by the header, and its tracks walked cleanly.
void check_chunks(const std::string& copy) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(copy.data());
    const std::uint8_t* end = bytes + copy.size();
    require(copy.size() >= file_header_size && parse_file_header(bytes).length == 6, "a header of 6 bytes");
    std::size_t chunks = 0;
    for (const std::uint8_t* chunk = bytes + file_header_size; chunk < end; ++chunks) {
        require(static_cast<std::size_t>(end - chunk) >= chunk_header_size, "whole chunk headers");
        const ChunkHeader header = parse_chunk_header(chunk);
        const std::uint8_t* data = chunk + chunk_header_size;
        require(header.length <= static_cast<std::size_t>(end - data), "whole chunks");
        require(!header.is_track || walks_cleanly(data, data + header.length), "tracks the converter walks");
        chunk = data + header.length;
    }
    require(parse_file_header(bytes).chunk_count == chunks, "a header that counts the copy's chunks");
}

// Returns the index of the chunk inside which the file `bytes`, whose header
// chunk is whole, ends, as the chunk headers say; none where it ends behind a
// chunk. Counted for every chunk: no input of the fuzzer holds the 65535
// behind which a copy stops reading.
std::optional<std::uint64_t> chunk_cut_off(const std::string& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::uint64_t at = chunk_header_size + parse_file_header(data).length, chunk = 0;
    for (; at < bytes.size(); ++chunk) {
        if (bytes.size() - at < chunk_header_size) return chunk;
        at += chunk_header_size + parse_chunk_header(data + at).length;
        if (at > bytes.size()) return chunk;
    }
    return std::nullopt;
}

// Expands the bytes `input` read from a file; returns the copy, empty when the expander fails.
std::string expanded_from_a_file(const std::string& input) {
    const std::string path = (run_folder() / "in.mid").string();
    std::ofstream(path, std::ios::binary).write(input.data(), static_cast<std::streamsize>(input.size()));
    std::FILE* in = std::fopen(path.c_str(), "rb");
    require(in != nullptr, "the input file opens");
    std::string copy;
    return expand_into(in, copy).error == ReadError::none ? copy : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string copy, again;
    const ExpandResult result = expand_bytes(input, copy);
    const bool expanded = result.error == ReadError::none;
    require(expanded_from_a_file(input) == (expanded ? copy : std::string()), "a file gets the copy of its bytes");
    if (!expanded) return 0;
    const std::optional<std::uint64_t> cut_off = chunk_cut_off(input);
    require(result.cut.has_value() == cut_off.has_value() &&
                (!cut_off || (result.cut->chunk == *cut_off && result.cut->size == size)),
            "a cut-off said where the file ends inside a chunk");
    check_chunks(copy);
    const ExpandResult second = expand_bytes(copy, again);
    require(second.error == ReadError::none && again == copy, "a second pass gives the same bytes");
    return 0;
}
