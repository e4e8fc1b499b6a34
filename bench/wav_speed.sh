#!/usr/bin/env bash
# Times tonvalo-wav on a generated tune of three minutes at tempo 120 with
# hyperfine: rendered into a null device (the rendering alone; only as root,
# who may make one) and into a file (with its fsync and rename).
#   bench/wav_speed.sh [BUILD_DIR]   (default build)
set -euo pipefail
program=$(realpath "${1:-build}")/tonvalo-wav
command -v hyperfine >/dev/null || { echo "hyperfine is not installed (apt-get install hyperfine)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
# Random notes of octaves 3 to 6 with lengths of a quarter down to a 64th, and a rest now and then.
python3 - <<'PYTHON'
import random
random.seed(1)
names = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"]
tokens, time = ["K1MN "], 0
while time < 180 * 2 * 64:  # 64ths of a quarter: two quarters a second
    value = random.choice([1, 16, 32, 48, 56, 63])
    tokens.append("O%dL%d%s" % (random.randint(3, 6), value, random.choice(names)))
    if random.random() < 0.1:
        tokens.append("P48")
        time += 16
    time += 64 if value == 1 else 64 - value
open("tune.snd", "w").write("".join(tokens))
PYTHON
"$program" tune.snd tune.wav
commands=("$program tune.snd tune.wav")
if mknod null c 1 3 2>/dev/null; then commands=("$program tune.snd null" "${commands[@]}"); fi
hyperfine -N --warmup 3 --runs 50 "${commands[@]}"
