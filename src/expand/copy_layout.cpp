/*
 * Names the channel chunks of a split track and adds up each chunk's data length.
 */
#include "expand/copy_layout.h"

std::string channel_chunk_name(std::size_t index) { return "Kanal " + std::to_string(index); }

std::uint64_t copy_chunk_length(const TrackLayout& layout, std::size_t index) {
    if (index == 0) return layout.events_size[0];
    const std::size_t name_size = channel_chunk_name(index).size();
    // For "Kanal 1" the name event takes 3 + 1 + 7 = 11 bytes.
    return sizeof name_meta + varlen_size(static_cast<std::uint32_t>(name_size)) + name_size +
           layout.events_size[index] + varlen_size(end_delta(layout, index)) + sizeof end_of_track;
}
