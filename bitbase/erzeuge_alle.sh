#!/usr/bin/env bash
# Creates every 3- and 4-piece bitbase in a directory, each after the smaller
# bitbases it reads (fewer pieces first; among equal piece counts fewer pawns
# first, since a promotion reads the bitbase with one pawn less). Files that
# exist already are kept. Prints time, peak memory and size of each file.
#
#   bitbase/erzeuge_alle.sh ENGINE DIR [THREADS]
set -euo pipefail
engine=$(realpath "$1")
dir=$2
threads=${3:-1}
mkdir -p "$dir"
cd "$dir"

stuecke=(D T L S B)  # name order after the king
namen() {            # all names with $1 pieces besides the kings
    local n=$1 a b i j
    if [ "$n" -eq 1 ]; then
        for a in "${stuecke[@]}"; do echo "K${a}K"; echo "KK${a}"; done
        return
    fi
    for ((i = 0; i < 5; i++)); do
        for ((j = i; j < 5; j++)); do
            echo "K${stuecke[i]}${stuecke[j]}K"
            echo "KK${stuecke[i]}${stuecke[j]}"
        done
        for ((j = 0; j < 5; j++)); do echo "K${stuecke[i]}K${stuecke[j]}"; done
    done
}

for n in 1 2; do
    # Sort by number of pawns, stable.
    for name in $(namen "$n" | awk '{ print gsub(/B/, "B"), NR, $0 }' | sort -n -k1,1 -k2,2 | cut -d' ' -f3); do
        if [ -e "$name.qbb" ]; then
            continue
        fi
        if [ "$threads" -gt 1 ]; then
            aufruf=("$engine" --CreateBitbase "Threads=$threads" "$name")
        else
            aufruf=("$engine" --CreateBitbase "$name")
        fi
        # Wall and CPU seconds and peak memory, when GNU time is there.
        if [ -x /usr/bin/time ]; then
            /usr/bin/time -f "%e %U %S %M" -o .zeit "${aufruf[@]}" >/dev/null
            read -r wand nutzer system speicher <.zeit
            rm -f .zeit
        else
            start=$(date +%s.%N)
            "${aufruf[@]}" >/dev/null
            wand=$(echo "$(date +%s.%N) - $start" | bc); nutzer=0; system=0; speicher=0
        fi
        if [ ! -e "$name.qbb" ]; then
            echo "bitbases: creating $name failed" >&2
            exit 1
        fi
        printf '%-6s %8.2f s wall %8.2f s cpu %8d KB peak %10d bytes\n' "$name" "$wand" \
            "$(echo "$nutzer + $system" | bc)" "$speicher" "$(stat -c %s "$name.qbb")"
    done
done
