#!/usr/bin/env bash
# Compares what two builds print and write, run by run, for a change that must
# keep every output byte: the console, the SND file, the expanded copy, the
# WAV file and the exit status of tonvalo, tonvalo-expand and tonvalo-wav,
# and tonvalo-info's report where both builds have it, on every input file
# named. tonvalo-wav renders the melody that the old build's tonvalo writes.
#
#   tests/compare_builds.sh OLD_BUILD NEW_BUILD FILE...
#
# Each file is run with every option set below. Prints one line per
# difference and a count at the end; exits 1 when anything differs.
set -euo pipefail

old=$(realpath "$1") new=$(realpath "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

option_sets=(
  "" "-v" "-o S" "-o S -t 0" "-o S -t 2" "-o S -t 3" "-o S -d" "-o S -t 0 -d" "-o S -t 2 -d"
  "-o S -p 24" "-o S -p 65 -d" "-o S -t 1 -v -d" "-o S -t 2 -p 12 -d" "-o S -m" "-o S -t 2 -p 32 -m"
)

# Runs one build's tonvalo on $1 with option set $2 in folder $3; prints a digest of all it did.
run_tonvalo() {
  local build=$1 file=$2 options=$3 folder=$4 status=0
  mkdir -p "$folder"
  # shellcheck disable=SC2086
  (cd "$folder" && "$build/tonvalo" -i "$file" ${options//S/$folder/out.snd} > console.txt 2>&1) || status=$?
  echo "$status $(md5sum < "$folder/console.txt" | cut -c1-32) $( [ -f "$folder/out.snd" ] && md5sum < "$folder/out.snd" | cut -c1-32)"
  rm -rf "$folder"
}

# Runs one build's tonvalo-expand on $1 in folder $2; prints a digest.
run_expand() {
  local build=$1 file=$2 folder=$3 status=0
  mkdir -p "$folder"
  (cd "$folder" && "$build/tonvalo-expand" "$file" out.mid > console.txt 2>&1) || status=$?
  echo "$status $(md5sum < "$folder/console.txt" | cut -c1-32) $( [ -f "$folder/out.mid" ] && md5sum < "$folder/out.mid" | cut -c1-32)"
  rm -rf "$folder"
}

# Runs one build's tonvalo-wav on the SND file $2 in folder $3; prints a digest.
run_wav() {
  local build=$1 snd=$2 folder=$3 status=0
  mkdir -p "$folder"
  (cd "$folder" && "$build/tonvalo-wav" -b 90 "$snd" out.wav > console.txt 2>&1) || status=$?
  echo "$status $(md5sum < "$folder/console.txt" | cut -c1-32) $( [ -f "$folder/out.wav" ] && md5sum < "$folder/out.wav" | cut -c1-32)"
  rm -rf "$folder"
}

# Runs one build's tonvalo-info on $1; prints a digest. The commands of the
# report name the programs in the build's own folder: that folder is left out.
run_info() {
  local build=$1 file=$2 status digest
  digest=$("$build/tonvalo-info" "$file" 2>&1 | sed "s#$build/#BUILD/#g" | md5sum | cut -c1-32; exit "${PIPESTATUS[0]}") \
    && status=0 || status=$?
  echo "$status $digest"
}

# Compares both builds on one file; prints a line per difference.
compare_file() {
  local file=$1 id=$2 i=0
  for options in "${option_sets[@]}"; do
    # The SND file's path is in the console text: both runs use the same folder.
    a=$(run_tonvalo "$old" "$file" "$options" "$work/$id-$i")
    b=$(run_tonvalo "$new" "$file" "$options" "$work/$id-$i")
    [ "$a" = "$b" ] || echo "DIFF tonvalo $options: $file"
    i=$((i + 1))
  done
  mkdir -p "$work/$id-m"
  (cd "$work/$id-m" && "$old/tonvalo" -i "$file" -o tune.snd -m > /dev/null 2>&1) || true
  if [ -f "$work/$id-m/tune.snd" ]; then
    a=$(run_wav "$old" "$work/$id-m/tune.snd" "$work/$id-w")
    b=$(run_wav "$new" "$work/$id-m/tune.snd" "$work/$id-w")
    [ "$a" = "$b" ] || echo "DIFF tonvalo-wav: $file"
  fi
  rm -rf "$work/$id-m"
  a=$(run_expand "$old" "$file" "$work/$id-x")
  b=$(run_expand "$new" "$file" "$work/$id-x")
  [ "$a" = "$b" ] || echo "DIFF tonvalo-expand: $file"
  if [ -x "$old/tonvalo-info" ] && [ -x "$new/tonvalo-info" ]; then
    [ "$(run_info "$old" "$file")" = "$(run_info "$new" "$file")" ] || echo "DIFF tonvalo-info: $file"
  fi
}

export -f run_tonvalo run_expand run_wav run_info compare_file
export old new work
i=0
for file in "$@"; do
  printf '%s\0%s\0' "$(realpath "$file")" "$i"
  i=$((i + 1))
done | xargs -0 -n 2 -P "$(nproc)" bash -c "$(declare -p option_sets); compare_file \"\$0\" \"\$1\"" > "$work/diffs" || true
cat "$work/diffs"
echo "$(wc -l < "$work/diffs") differences in $# files x $(( ${#option_sets[@]} + 3 )) runs"
[ ! -s "$work/diffs" ]
