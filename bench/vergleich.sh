#!/usr/bin/env bash
# Perft speed of both executables' libraries against Stockfish on this
# machine, side by side in one run, and the start-up time to "uciok".
#
#   bench/vergleich.sh            (builds build/ through make if needed)
#
# Stockfish is installed from Debian (package stockfish) when missing and we
# are root. Its time is measured from sending "go perft N" after "readyok" to
# its "Nodes searched" line, so its start-up and network loading are left out;
# ours is the fastest of three runs of the Google Benchmark perft program.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
LAEUFE=3   # Stockfish runs per case; the fastest counts

bash scripts/setup-deps.sh stockfish
make --no-print-directory build BUILD="$BUILD" >/dev/null

stockfish=/usr/games/stockfish
[ -x "$stockfish" ] || stockfish=$(command -v stockfish)

jetzt() { date +%s%N; }

# Seconds Stockfish needs for "go perft <tiefe>" after the given position command.
stockfish_perft() {
    local position=$1 tiefe=$2 zeile t0 t1
    coproc SF { "$stockfish"; }
    printf 'uci\nisready\n' >&"${SF[1]}"
    while read -r zeile <&"${SF[0]}"; do [ "$zeile" = readyok ] && break; done
    t0=$(jetzt)
    printf '%s\ngo perft %s\n' "$position" "$tiefe" >&"${SF[1]}"
    while read -r zeile <&"${SF[0]}"; do
        case $zeile in "Nodes searched:"*) break ;; esac
    done
    t1=$(jetzt)
    printf 'quit\n' >&"${SF[1]}"
    wait "$SF_PID" 2>/dev/null || true
    echo "${zeile#Nodes searched: } $(( (t1 - t0) / 1000000 ))"
}

# Smallest of several runs: "nodes ms".
stockfish_bestzeit() {
    local beste="" ergebnis
    for _ in $(seq $LAEUFE); do
        ergebnis=$(stockfish_perft "$1" "$2")
        if [ -z "$beste" ] || [ "${ergebnis#* }" -lt "${beste#* }" ]; then beste=$ergebnis; fi
    done
    echo "$beste"
}

# "name ms" for each case's fastest run, from the benchmark's JSON output.
unsere_zeiten() {
    "$1" --benchmark_format=json 2>/dev/null | awk -F'"' '
        /"name":/      { name = $4 }
        /"real_time":/ { if (name ~ /_min$/) { split(name, t, "/"); gsub(/[^0-9.]/, "", $3); print t[2], $3 } }'
}

echo "perft, fastest of $LAEUFE runs, no hash table ($(nproc) cores, $(uname -m))"
declare -A ms
while read -r name zeit; do ms[engine_$name]=$zeit; done < <(unsere_zeiten "$BUILD/bench/bench_perft")
while read -r name zeit; do ms[popcnt_$name]=$zeit; done < <(unsere_zeiten "$BUILD/bench/bench_perft_popcnt")

read -r sf_n_start sf_ms_start < <(stockfish_bestzeit "position startpos" 6)
read -r sf_n_kiwi sf_ms_kiwi < <(stockfish_bestzeit \
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" 5)

zeile() {  # case, leaves, our two times, Stockfish's time
    awk -v f="$1" -v n="$2" -v a="$3" -v b="$4" -v s="$5" 'BEGIN {
        printf "%-22s %11s leaves  engine %7.0f ms  engine_popcnt %7.0f ms  stockfish %6.0f ms  ratio %.2f / %.2f\n",
               f, n, a, b, s, a / s, b / s }'
}
zeile "start position, 6" "$sf_n_start" "${ms[engine_Start6]}" "${ms[popcnt_Start6]}" "$sf_ms_start"
zeile "second position, 5" "$sf_n_kiwi" "${ms[engine_Kiwipete5]}" "${ms[popcnt_Kiwipete5]}" "$sf_ms_kiwi"
echo "(ratio: our time / Stockfish's, engine / engine_popcnt; Stockfish $("$stockfish" <<<quit | head -1 | cut -d' ' -f1-2))"

echo
echo "start-up to \"uciok\", 20 runs of: printf 'uci\\nquit\\n' | <engine>"
for exe in engine engine_popcnt; do
    zeiten=()
    for _ in $(seq 20); do
        t0=$(jetzt)
        printf 'uci\nquit\n' | "$BUILD/$exe" | grep -q uciok
        t1=$(jetzt)
        zeiten+=($(( (t1 - t0) / 1000 )))
    done
    printf '%s\n' "${zeiten[@]}" | sort -n | awk -v e="$exe" '
        { z[NR] = $1; s += $1 }
        END { printf "%-14s min %.1f ms  median %.1f ms  mean %.1f ms\n", e, z[1] / 1000, z[int((NR + 1) / 2)] / 1000, s / NR / 1000 }'
done
