#!/usr/bin/env bash
# Checks what a user gets from the build, in one of two ways:
#   install_test.sh prefix  CMAKE BUILD_DIR SOURCE_DIR   (cmake --install into a scratch prefix)
#   install_test.sh package CPACK BUILD_DIR SOURCE_DIR   (cpack -G DEB, then the unpacked package)
# Either way the program must run on the bundled example and the manual page
# must be in place. Exits 77 (skipped) only when a tool it needs is missing.
set -euo pipefail

mode=$1 tool=$2 build_dir=$3 source_dir=$4
example=$source_dir/examples/entchen.mid
skipped=77
pages=(tonvalo.1 tonvalo-expand.1 tonvalo-wav.1 tonvalo-info.1)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

# Exits as skipped unless every named command is there.
need() {
    for command in "$@"; do
        command -v "$command" >/dev/null || { echo "SKIP: $command is not installed"; exit "$skipped"; }
    done
}

# Runs the program at $1 once on the example and checks its status and SND file.
check_program() {
    local status=0 output
    output=$("$1" -i "$example" -o "$scratch/entchen.snd") || status=$?
    [[ $status -eq 0 ]] || fail "$1 ended with status $status: $output"
    [[ $output == *"Programm beendet"* ]] || fail "$1 did not finish its run: $output"
    [[ $(head -c 7 "$scratch/entchen.snd") == "K1MN O4" ]] || fail "$1 wrote no melody"
}

# Runs the expander at $1 on the example, which has every status byte: the copy must be identical.
check_expander() {
    local status=0 output
    output=$("$1" "$example" "$scratch/entchen-full.mid") || status=$?
    [[ $status -eq 0 ]] || fail "$1 ended with status $status: $output"
    cmp -s "$example" "$scratch/entchen-full.mid" || fail "$1 changed the example"
}

# Runs the renderer at $1 on an SND file: a WAV file of a quarter note at tempo 120.
check_renderer() {
    local status=0 output
    printf 'K1MN O4L1C' >"$scratch/tune.snd"
    output=$("$1" "$scratch/tune.snd" "$scratch/tune.wav") || status=$?
    [[ $status -eq 0 ]] || fail "$1 ended with status $status: $output"
    [[ $(head -c 4 "$scratch/tune.wav") == RIFF && $(stat -c %s "$scratch/tune.wav") -eq $((44 + 2 * 22050)) ]] ||
        fail "$1 wrote no WAV file of a quarter note"
}

# Runs the survey at $1 on the example: the melody's track and the commands
# for it, which name the programs beside it and run as printed without them
# on the PATH.
check_info() {
    local status=0 output
    output=$(cd "$scratch" && "$1" "$example") || status=$?
    [[ $status -eq 0 ]] || fail "$1 ended with status $status: $output"
    [[ $output == *"Melodie: Spur 1"*"$(dirname "$1")/tonvalo -i $example -o "*" -t 1 -m"* ]] ||
        fail "$1 suggested no melody: $output"
    (cd "$scratch" && "$1" -c "$example" | PATH=/usr/bin:/bin sh) >"$scratch/info.log" 2>&1 ||
        fail "the commands of $1 -c did not run: $(cat "$scratch/info.log")"
    [[ $(head -c 4 "$scratch/entchen.wav") == RIFF ]] || fail "the commands of $1 -c wrote no WAV file"
}

# Checks that the manual page at $1 renders with no warning from groff or man.
check_page_renders() {
    local warnings
    warnings=$(groff -ww -z -man "$1" 2>&1) || fail "groff failed on $1: $warnings"
    [[ -z $warnings ]] || fail "groff warns about $1: $warnings"
    command -v man >/dev/null || return 0
    warnings=$(MANWIDTH=80 MANPAGER=cat man --warnings -l "$1" 2>&1 >"$scratch/page.txt") || fail "man failed on $1"
    [[ -z $warnings ]] || fail "man warns about $1: $warnings"
    grep -q "EXIT STATUS" "$scratch/page.txt" || fail "man rendered no page from $1"
}

check_prefix_install() {
    local prefix=$scratch/prefix
    "$tool" --install "$build_dir" --prefix "$prefix" >/dev/null
    check_program "$prefix/bin/tonvalo"
    check_expander "$prefix/bin/tonvalo-expand"
    check_renderer "$prefix/bin/tonvalo-wav"
    check_info "$prefix/bin/tonvalo-info"
    local page
    for page in "${pages[@]}"; do
        [[ -f $prefix/share/man/man1/$page ]] || fail "no manual page $page in $prefix/share/man/man1"
    done
    need groff
    for page in "${pages[@]}"; do check_page_renders "$prefix/share/man/man1/$page"; done
}

check_package() {
    need dpkg-deb dpkg-shlibdeps gzip
    (cd "$build_dir" && "$tool" -G DEB -B "$scratch/out") >"$scratch/cpack.log" 2>&1 ||
        fail "cpack failed: $(cat "$scratch/cpack.log")"
    local packages=("$scratch"/out/*.deb)
    [[ ${#packages[@]} -eq 1 && -f ${packages[0]} ]] || fail "cpack made no single package: ${packages[*]}"
    local deb=${packages[0]}
    [[ $(dpkg-deb -f "$deb" Package) == tonvalo ]] || fail "wrong package name"
    [[ $(dpkg-deb -f "$deb" Version) == 1.0 ]] || fail "wrong version"
    [[ $(dpkg-deb -f "$deb" Depends) == *libc6* ]] || fail "no dependencies computed"
    local files page
    local wanted=(./usr/bin/tonvalo ./usr/bin/tonvalo-expand ./usr/bin/tonvalo-wav ./usr/bin/tonvalo-info
        ./usr/share/doc/tonvalo/copyright)
    for page in "${pages[@]}"; do wanted+=("./usr/share/man/man1/$page.gz"); done
    files=$(dpkg-deb -c "$deb" | awk '{print $6}')
    for file in "${wanted[@]}"; do
        grep -qxF "$file" <<<"$files" || fail "$file is not in the package: $files"
    done
    ! grep -vE '^\./usr/' <<<"$files" || fail "files outside /usr in the package"
    ! grep -E '^\./usr/share/man/man[1-9]/.*\.[1-9]$' <<<"$files" || fail "uncompressed manual pages"
    dpkg-deb -x "$deb" "$scratch/root"
    check_program "$scratch/root/usr/bin/tonvalo"
    check_expander "$scratch/root/usr/bin/tonvalo-expand"
    check_renderer "$scratch/root/usr/bin/tonvalo-wav"
    check_info "$scratch/root/usr/bin/tonvalo-info"
    for page in "${pages[@]}"; do
        gzip -dc "$scratch/root/usr/share/man/man1/$page.gz" | cmp -s - "$source_dir/man/$page" ||
            fail "the packed manual page is not man/$page"
    done
}

case $mode in
prefix) check_prefix_install ;;
package) check_package ;;
*) fail "unknown mode $mode" ;;
esac
echo "PASS"
