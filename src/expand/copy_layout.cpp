/*
 * Computes the copy's chunk lengths, counts and changes from the gathered totals, and writes delta
 * times in the form those lengths assume. A channel chunk's length holds only once the track's
 * last event is laid out, because its closing delta runs to layout.now.
 */
#include "expand/copy_layout.h"

#include <algorithm>

void append_delta(std::string& out, std::uint64_t ticks) {
    // At twice longest_delta one text is written and a full longest_delta remains, so the casts
    // below lose nothing.
    for (std::uint64_t texts = gap_texts(ticks); texts != 0; --texts) {
        append_varlen(out, static_cast<std::uint32_t>(longest_delta));
        out.append(gap_text, sizeof gap_text);
        ticks -= longest_delta;
    }
    append_varlen(out, static_cast<std::uint32_t>(ticks));
}

std::string channel_chunk_name(std::size_t index) { return "Kanal " + std::to_string(index); }

std::uint64_t copy_chunk_length(const TrackLayout& layout, std::size_t index) {
    // Chunk 0 gets no added name or ending: meta events, End of Track among them, already lie in
    // its events.
    if (index == 0) return layout.events_size[0];
    const std::size_t name_size = channel_chunk_name(index).size();
    return sizeof name_meta + varlen_size(static_cast<std::uint32_t>(name_size)) + name_size +
           layout.events_size[index] + delta_size(end_delta(layout, index)) + sizeof end_of_track;
}

CopyChanges copy_changes(const FileHeader& header, const LooseForms& forms, const ChunkCount& chunks,
                         const std::optional<FileCut>& cut) {
    CopyChanges changes;
    changes.forms = forms;
    changes.format_0 = header.format == 0;
    changes.chunks_cut = chunks.cut;
    // A full copy stops the reading, so in_file may then fall short of the file's real count.
    changes.count_mended = !chunks.cut && chunks.in_file != header.chunk_count;
    changes.announced = header.chunk_count;
    changes.in_file = chunks.in_file;
    changes.cut = cut;
    return changes;
}

bool changes_anything(const CopyChanges& changes) {
    const LooseForms& f = changes.forms;
    return f.running_status > 0 || f.silent_note_ons > 0 || f.f7_packets > 0 || f.long_header || changes.format_0 ||
           changes.chunks_cut || changes.count_mended || changes.cut;
}

std::uint64_t count_chunk(ChunkCount& count, std::uint64_t chunks) {
    // With 65530 chunks held, 17 more yield 5 and set cut; in_copy never passes the limit, so the
    // subtraction cannot wrap.
    const std::uint64_t held = std::min(chunks, max_copy_chunks - count.in_copy);
    ++count.in_file;
    count.in_copy += held;
    count.cut |= held < chunks;
    return held;
}
