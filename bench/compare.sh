#!/usr/bin/env bash
# Times TONVALO against neighbouring MIDI tools on large generated files.
#
#   bench/compare.sh [BUILD_DIR]      (default: build-bench beside this folder)
#
# Installs what it lacks from Debian (midicsv, abcmidi, hyperfine, time),
# builds tonvalo, tonvalo-expand, tonvalo-info and make_midi in BUILD_DIR
# (Release), writes the files into a temporary folder and runs one hyperfine
# call per file: tonvalo listing, converting chunk 1 and the last chunk with
# and without -d and in melody mode (-m), the dump (-v),
# tonvalo-info's survey, midicsv, midi2abc (only on the files of 4 huge
# tracks: it cannot read more than 64 tracks), cat, and tonvalo-expand
# against cp, both writing a copy X into the temporary folder, as the SND
# file S goes there: no program is given a device to write. The console
# goes to /dev/null. Prints, per file, the median time
# with the min-max spread, ns per event, MB/s, how many times faster than
# midicsv and midi2abc, and the peak memory from /usr/bin/time -v.
#
# Environment: SIZES (in MB, default "1 16 256"), RUNS (hyperfine runs per
# command, default 40 for files below 10 MB, whose runs of a few ms a single
# disturbance of the machine shifts, 10 below 100 MB, 5 from there on), CPU (a
# core to pin hyperfine and so every command to with taskset, default none).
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
  cmake --build "$build" -j --target tonvalo tonvalo-expand tonvalo-info make_midi >/dev/null
}

# Shows why hyperfine failed and ends the run.
hyperfine_failed() {
  cat "$tmp/hyperfine.log" >&2
  exit 1
}

# Prints the peak resident memory in KiB of the command "$@", output discarded.
peak_kib() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'
}

# Times every command on one file: bench_file NAME FILE EVENTS CHUNKS LARGEST WITH_MIDI2ABC
bench_file() {
  local name=$1 file=$2 events=$3 chunks=$4 largest=$5 with_midi2abc=$6
  local runs=${RUNS:-}
  if [ -z "$runs" ]; then
    local size
    size=$(stat -c %s "$file")
    if [ "$size" -lt 10000000 ]; then runs=40; elif [ "$size" -lt 100000000 ]; then runs=10; else runs=5; fi
  fi
  local pin=()
  [ -z "${CPU:-}" ] || pin=(taskset -c "$CPU")
  local last=$((chunks - 1)) snd=$tmp/tune.snd tonvalo=$build/tonvalo
  # Converting chunk 1, the default, follows the notes of chunks 0 and 1
  # only; converting the last chunk follows them all: the slowest case.
  # Melody mode follows the tempo of every chunk up to the converted one and
  # the notes of that one: chunk 1 of the file of four huge tracks holds a
  # million events whose lower voices start under held notes.
  local -a names=("tonvalo -i F" "tonvalo -i F -o S -t 1" "tonvalo -i F -o S -t 1 -d" "tonvalo -i F -o S -t 1 -m"
                  "tonvalo -i F -o S -t last" "tonvalo -i F -o S -t last -d" "tonvalo -i F -o S -t last -m"
                  "tonvalo -v -i F" "tonvalo-info F" "midicsv F")
  local -a commands=("$tonvalo -i $file" "$tonvalo -i $file -o $snd -t 1" "$tonvalo -i $file -o $snd -t 1 -d"
                     "$tonvalo -i $file -o $snd -t 1 -m" "$tonvalo -i $file -o $snd -t $last"
                     "$tonvalo -i $file -o $snd -t $last -d" "$tonvalo -i $file -o $snd -t $last -m"
                     "$tonvalo -v -i $file" "$build/tonvalo-info $file" "midicsv $file")
  if [ "$with_midi2abc" = yes ]; then
    names+=("midi2abc F")
    commands+=("midi2abc $file")
  fi
  names+=("cat F")
  commands+=("cat $file")
  # The expander writes a whole copy of the file: timed against cp writing one.
  names+=("tonvalo-expand F X" "cp F X")
  commands+=("$build/tonvalo-expand $file $tmp/copy.mid" "cp $file $tmp/copy.mid")
  local -a args=()
  for i in "${!commands[@]}"; do args+=(-n "${names[$i]}" "${commands[$i]}"); done
  "${pin[@]}" hyperfine -N --warmup 1 --runs "$runs" --style none --export-json "$tmp/$name.json" "${args[@]}" \
    >/dev/null 2>>"$tmp/hyperfine.log" || hyperfine_failed
  : > "$tmp/$name.mem"
  for i in "${!commands[@]}"; do
    # shellcheck disable=SC2086
    echo "${names[$i]}	$(peak_kib ${commands[$i]})" >> "$tmp/$name.mem"
  done
  echo "$name	$events" >> "$tmp/files"
  python3 - "$tmp/$name.json" "$tmp/$name.mem" "$name" "$file" "$events" "$chunks" "$largest" <<'EOF'
import json, os, sys
results_file, mem_file, name, path, events, chunks, largest = sys.argv[1:]
events, chunks, largest = int(events), int(chunks), int(largest)
size = os.path.getsize(path)
results = json.load(open(results_file))["results"]
peak = dict(line.rstrip("\n").split("\t") for line in open(mem_file))
median = {r["command"]: r["median"] for r in results}
print(f"\n### {name}: {size / 1e6:.1f} MB, {events:,} events, {chunks} chunks, largest chunk {largest / 1024:.0f} KiB"
      f" (memory limit {largest / 1048576 + 4:.2f} MiB); last = chunk {chunks - 1}\n")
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

# Prints the median ns per event of every command on every file, side by side.
print_summary() {
  python3 - "$tmp" <<'EOF'
import json, sys
folder = sys.argv[1]
files = [line.rstrip("\n").split("\t") for line in open(f"{folder}/files")]
medians = {name: {r["command"]: r["median"] * 1e9 / int(events) for r in json.load(open(f"{folder}/{name}.json"))["results"]}
           for name, events in files}
commands = list(dict.fromkeys(c for name, _ in files for c in medians[name]))
print("\n### Summary: median ns per event\n")
print("| command | " + " | ".join(name for name, _ in files) + " |")
print("|---|" + "---|" * len(files))
for c in commands:
    cells = (f"{medians[name][c]:.1f}" if c in medians[name] else "–" for name, _ in files)
    print(f"| `{c}` | " + " | ".join(cells) + " |")
EOF
}

# Times the bundled example against the start of a process that does nothing.
bench_example() {
  local example=$root/examples/entchen.mid tonvalo=$build/tonvalo
  local pin=()
  [ -z "${CPU:-}" ] || pin=(taskset -c "$CPU")
  "${pin[@]}" hyperfine -N --warmup 10 --runs 200 --style none --export-json "$tmp/example.json" \
    -n "tonvalo -i F" "$tonvalo -i $example" -n "tonvalo -i F -o S" "$tonvalo -i $example -o $tmp/tune.snd" \
    -n "tonvalo -v -i F" "$tonvalo -v -i $example" -n "midicsv F" "midicsv $example" -n "cat F" "cat $example" \
    -n "true" "true" >/dev/null 2>>"$tmp/hyperfine.log" || hyperfine_failed
  python3 - "$tmp/example.json" <<'EOF'
import json, sys
print("\n### the bundled example, examples/entchen.mid\n")
print("| command | median ms (min–max) |")
print("|---|---|")
for r in json.load(open(sys.argv[1]))["results"]:
    print(f"| `{r['command']}` | {r['median'] * 1e3:.2f} ({r['min'] * 1e3:.2f}–{r['max'] * 1e3:.2f}) |")
EOF
}

install_missing
build_tools
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "## TONVALO against peers: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"
for mb in $sizes; do
  bytes=$((mb * 1000000))
  # tempo10k: tracks of 64 KiB behind a conductor track of 10,000 tempo changes.
  for layout in tracks64k huge4 tempo10k; do
    tempo_changes=0
    case $layout in
      tracks64k) track_bytes=65536; with_midi2abc=no ;;
      huge4) track_bytes=$(((bytes + 3) / 4)); with_midi2abc=yes ;;
      tempo10k) track_bytes=65536; with_midi2abc=no; tempo_changes=10000 ;;
    esac
    file=$tmp/${mb}mb-$layout.mid
    read -r events chunks largest < <("$build/bench/make_midi" "$file" "$bytes" "$track_bytes" "$tempo_changes")
    bench_file "${mb} MB, $layout" "$file" "$events" "$chunks" "$largest" "$with_midi2abc"
    rm -f "$file"
  done
done
print_summary
bench_example
