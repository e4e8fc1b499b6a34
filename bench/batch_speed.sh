#!/usr/bin/env bash
# Times tonvalo-info -x on a folder of 100 real songs against the README's
# GNU parallel line over the same songs, and against the parallel line of
# -c before -x, with hyperfine; every command makes every tune into the same
# temporary folder. The songs: Debian's game music (planetblupi-music-midi,
# openttd-openmsx) and the tunes of abcmidi's and abcm2ps's examples
# rendered by abc2midi, in that order, the first 100.
#   bench/batch_speed.sh [BUILD_DIR]   (default build)
# Environment: RUNS (hyperfine runs per command, default 11).
set -euo pipefail
info=$(realpath "${1:-build}")/tonvalo-info
[ -x "$info" ] || { echo "no tonvalo-info in ${1:-build}: build it first"; exit 1; }

install_missing() {
  local missing=()
  command -v hyperfine >/dev/null || missing+=(hyperfine)
  parallel --version 2>/dev/null | grep -q 'GNU parallel' || missing+=(parallel)
  command -v abc2midi >/dev/null || missing+=(abcmidi)
  [ -d /usr/share/doc/abcm2ps/examples ] || missing+=(abcm2ps)
  [ -d /usr/share/planetblupi/music ] || missing+=(planetblupi-music-midi)
  [ -d /usr/share/games/openttd/baseset/openmsx ] || missing+=(openttd-openmsx)
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

install_missing
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/songs" "$scratch/abc" "$scratch/tunes"
cp /usr/share/planetblupi/music/*.mid "$scratch/songs/"
for song in /usr/share/games/openttd/baseset/openmsx/*.mid; do cp "$song" "$scratch/songs/openmsx-${song##*/}"; done
# abc2midi writes every tune of a file beside it: into the copies here.
cp /usr/share/doc/abcmidi/examples/*.abc /usr/share/doc/abcm2ps/examples/*.abc "$scratch/abc/"
(cd "$scratch/abc" && for abc in *.abc; do abc2midi "$abc" >/dev/null 2>&1 || true; done)
needed=$((100 - $(ls "$scratch/songs" | wc -l)))
ls "$scratch/abc"/*.mid | sort | head -n "$needed" | xargs -I{} cp {} "$scratch/songs/"
echo "$(ls "$scratch/songs" | wc -l) songs, $(du -sh "$scratch/songs" | cut -f1)"
cd "$scratch/tunes"
hyperfine --warmup 1 --runs "${RUNS:-11}" -i \
  "$info -x ../songs/*.mid" \
  "parallel $info -x {} ::: ../songs/*.mid" \
  "parallel '$info -c {} | sh' ::: ../songs/*.mid"
