// The tempos a tune is played at, in quarter notes a minute. An SND file
// holds no tempo: tonvalo-wav takes it as -b, within these limits, and
// tonvalo-info suggests the song's own, held within them. A Set Tempo event
// holds no tempo slower than 3.6 quarters a minute: every song's tempo,
// rounded, is 4 or more.
#pragma once

inline constexpr unsigned slowest_play_tempo = 4, fastest_play_tempo = 1000, default_play_tempo = 120;
