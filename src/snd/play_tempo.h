// The tempos a tune is played at, in quarter notes a minute. An SND file
// holds no tempo: tonvalo-wav takes it as -b, within these limits, and
// tonvalo-info suggests the song's own, held within them.
#pragma once

inline constexpr unsigned slowest_play_tempo = 20, fastest_play_tempo = 600, default_play_tempo = 120;
