#!/usr/bin/env bash
# Times TONVALO against neighbouring MIDI tools on large generated files.
#
#   bench/compare.sh [BUILD_DIR]      (default: build-bench beside this folder)
#
# Installs what it lacks from Debian (midicsv, abcmidi, hyperfine, time),
# builds tonvalo and make_midi in BUILD_DIR (Release), writes the files into a
# temporary folder and runs one hyperfine call per file: tonvalo listing,
# converting the last track with and without -d, the dump (-v), midicsv,
# midi2abc (only on the files of 4 huge tracks: it cannot read more than 64
# tracks) and cat. Every output goes to /dev/null. Prints, per file, the median
# time with the min-max spread, ns per event, MB/s, how many times faster than
# midicsv and midi2abc, and the peak memory from /usr/bin/time -v.
#
# Environment: SIZES (in MB, default "1 16 256"), RUNS (hyperfine runs per
# command, default 10, 5 for files of 100 MB and more), CPU (a core to pin
# hyperfine and so every command to with taskset, default none).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
sizes=${SIZES:-1 16 256}

install_missing() {
  local missing=()
  command -v midicsv >/dev/null || missing+=(midicsv)
  command -v midi2abc >/dev/null || missing+=(abcmidi)
  command -v hyperfine >/dev/null || missing+=(hyperfine)
  [ -x /usr/bin/time ] || missing+=(time)
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

build_tools() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTONVALO_BENCH=ON >/dev/null
  cmake --build "$build" -j --target tonvalo make_midi >/dev/null
}

# Prints the peak resident memory in KiB of the command "$@", output discarded.
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

# Times every command on one file: bench_file NAME FILE EVENTS CHUNKS LARGEST WITH_MIDI2ABC
bench_file() {
  local name=$1 file=$2 events=$3 chunks=$4 largest=$5 with_midi2abc=$6
  local runs=${RUNS:-}
  [ -n "$runs" ] || { [ "$(stat -c %s "$file")" -ge 100000000 ] && runs=5 || runs=10; }
  local pin=()
  [ -z "${CPU:-}" ] || pin=(taskset -c "$CPU")
  local track=$((chunks - 1)) snd=$tmp/out.snd tonvalo=$build/tonvalo
  local -a names=("tonvalo -i F" "tonvalo -i F -o S -t $track" "tonvalo -i F -o S -t $track -d" "tonvalo -v -i F"
                  "midicsv F")
  local -a commands=("$tonvalo -i $file" "$tonvalo -i $file -o $snd -t $track" "$tonvalo -i $file -o $snd -t $track -d"
                     "$tonvalo -v -i $file" "midicsv $file")
  if [ "$with_midi2abc" = yes ]; then
    names+=("midi2abc F")
    commands+=("midi2abc $file")
  fi
  names+=("cat F")
  commands+=("cat $file")
  local -a args=()
  for i in "${!commands[@]}"; do args+=(-n "${names[$i]}" "${commands[$i]}"); done
  "${pin[@]}" hyperfine -N --warmup 1 --runs "$runs" --style none --export-json "$tmp/$name.json" "${args[@]}" >/dev/null
  : > "$tmp/$name.mem"
  for i in "${!commands[@]}"; do
    # shellcheck disable=SC2086
    echo "${names[$i]}	$(peak_kib ${commands[$i]})" >> "$tmp/$name.mem"
  done
  python3 - "$tmp/$name.json" "$tmp/$name.mem" "$name" "$file" "$events" "$chunks" "$largest" <<'EOF'
import json, os, sys
results_file, mem_file, name, path, events, chunks, largest = sys.argv[1:]
events, chunks, largest = int(events), int(chunks), int(largest)
size = os.path.getsize(path)
results = json.load(open(results_file))["results"]
peak = dict(line.rstrip("\n").split("\t") for line in open(mem_file))
median = {r["command"]: r["median"] for r in results}
print(f"\n### {name}: {size / 1e6:.1f} MB, {events:,} events, {chunks} chunks, largest chunk {largest / 1024:.0f} KiB"
      f" (memory limit {largest / 1048576 + 4:.2f} MiB)\n")
print("| command | median ms (min–max) | ns/event (min–max) | MB/s | × midicsv | × midi2abc | peak MiB |")
print("|---|---|---|---|---|---|---|")
for r in results:
    ns = lambda t: t * 1e9 / events
    ratio = lambda peer: f"{median[peer] / r['median']:.1f}" if peer in median else "–"
    print(f"| `{r['command']}` | {r['median'] * 1e3:.1f} ({r['min'] * 1e3:.1f}–{r['max'] * 1e3:.1f}) "
          f"| {ns(r['median']):.1f} ({ns(r['min']):.1f}–{ns(r['max']):.1f}) | {size / 1e6 / r['median']:.0f} "
          f"| {ratio('midicsv F')} | {ratio('midi2abc F')} | {int(peak[r['command']]) / 1024:.1f} |")
EOF
}

install_missing
build_tools
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "## TONVALO against peers: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
for mb in $sizes; do
  bytes=$((mb * 1000000))
  for layout in tracks64k huge4; do
    if [ "$layout" = tracks64k ]; then track_bytes=65536; with_midi2abc=no; else track_bytes=$(((bytes + 3) / 4)); with_midi2abc=yes; fi
    file=$tmp/${mb}mb-$layout.mid
    read -r events chunks largest < <("$build/bench/make_midi" "$file" "$bytes" "$track_bytes")
    bench_file "${mb} MB, $layout" "$file" "$events" "$chunks" "$largest" "$with_midi2abc"
    rm -f "$file"
  done
done
