#include "expand/copy_layout.h"

#include <algorithm>

void append_delta(std::string& out, std::uint64_t ticks) {
    for (std::uint64_t texts = gap_texts(ticks); texts != 0; --texts) {
        append_varlen(out, static_cast<std::uint32_t>(longest_delta));
        out.append(gap_text, sizeof gap_text);
        ticks -= longest_delta;
    }
    append_varlen(out, static_cast<std::uint32_t>(ticks));
}

std::string channel_chunk_name(std::size_t index) { return "Kanal " + std::to_string(index); }

std::uint64_t copy_chunk_length(const TrackLayout& layout, std::size_t index) {
    if (index == 0) return layout.events_size[0];
    const std::size_t name_size = channel_chunk_name(index).size();
    return sizeof name_meta + varlen_size(static_cast<std::uint32_t>(name_size)) + name_size +
           layout.events_size[index] + delta_size(end_delta(layout, index)) + sizeof end_of_track;
}

std::uint64_t count_chunk(ChunkCount& count, std::uint64_t chunks) {
    const std::uint64_t held = std::min(chunks, max_copy_chunks - count.in_copy);
    ++count.in_file;
    count.in_copy += held;
    count.cut |= held < chunks;
    return held;
}
