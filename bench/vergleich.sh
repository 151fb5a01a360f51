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
# Wall and CPU times are both shown: on a busy machine the CPU times compare
# better.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${BUILD:-build}
LAEUFE=3   # Stockfish runs per case; the fastest counts

bash scripts/setup-deps.sh stockfish
if ! make --no-print-directory build BUILD="$BUILD" >/tmp/vergleich-build.log 2>&1; then
    cat /tmp/vergleich-build.log >&2
    exit 1
fi

stockfish=/usr/games/stockfish
[ -x "$stockfish" ] || stockfish=$(command -v stockfish)

jetzt() { date +%s%N; }

# CPU time of a process in ms (user + system, all threads).
cpu_ms() {
    local felder
    read -r -a felder < <(sed 's/.*) //' "/proc/$1/stat")
    echo $(( (felder[11] + felder[12]) * 1000 / $(getconf CLK_TCK) ))
}

# Stockfish's "go perft <tiefe>" after the given position command:
# "nodes wall-ms cpu-ms".
stockfish_perft() {
    local position=$1 tiefe=$2 zeile t0 t1 c0 c1
    coproc SF { exec "$stockfish"; }
    printf 'uci\nisready\n' >&"${SF[1]}"
    while read -r zeile <&"${SF[0]}"; do [ "$zeile" = readyok ] && break; done
    c0=$(cpu_ms "$SF_PID")
    t0=$(jetzt)
    printf '%s\ngo perft %s\n' "$position" "$tiefe" >&"${SF[1]}"
    while read -r zeile <&"${SF[0]}"; do
        case $zeile in "Nodes searched:"*) break ;; esac
    done
    t1=$(jetzt)
    c1=$(cpu_ms "$SF_PID")
    printf 'quit\n' >&"${SF[1]}"
    wait "$SF_PID" 2>/dev/null || true
    echo "${zeile#Nodes searched: } $(( (t1 - t0) / 1000000 )) $(( c1 - c0 ))"
}

# Fastest of several runs by wall time: "nodes wall-ms cpu-ms".
stockfish_bestzeit() {
    local beste="" ergebnis n w bw
    for _ in $(seq $LAEUFE); do
        ergebnis=$(stockfish_perft "$1" "$2")
        read -r n w _ <<<"$ergebnis"
        if [ -z "$beste" ]; then beste=$ergebnis; bw=$w; continue; fi
        if [ "$w" -lt "$bw" ]; then beste=$ergebnis; bw=$w; fi
    done
    echo "$beste"
}

# "case wall-ms cpu-ms" of each case's fastest run, from the benchmark's JSON.
unsere_zeiten() {
    "$1" --benchmark_format=json 2>/dev/null | awk -F'"' '
        /"name":/      { name = $4 }
        /"real_time":/ { wand = $3; gsub(/[:, ]/, "", wand) }
        /"cpu_time":/  { cpu = $3; gsub(/[:, ]/, "", cpu)
                         if (name ~ /_min$/) { split(name, t, "/"); printf "%s %.1f %.1f\n", t[2], wand, cpu } }'
}

echo "perft without hash table, fastest of $LAEUFE runs ($(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg))"
declare -A wand cpu
while read -r name w c; do wand[engine_$name]=$w; cpu[engine_$name]=$c; done \
    < <(unsere_zeiten "$BUILD/bench/bench_perft")
while read -r name w c; do wand[popcnt_$name]=$w; cpu[popcnt_$name]=$c; done \
    < <(unsere_zeiten "$BUILD/bench/bench_perft_popcnt")

read -r sf_n_start sf_w_start sf_c_start < <(stockfish_bestzeit "position startpos" 6)
read -r sf_n_zwei sf_w_zwei sf_c_zwei < <(stockfish_bestzeit \
    "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1" 5)

zeile() {  # case, leaves, kind of time, our two times, Stockfish's time
    awk -v f="$1" -v n="$2" -v art="$3" -v a="$4" -v b="$5" -v s="$6" 'BEGIN {
        printf "%-20s %10s leaves %4s: engine %6.0f ms, engine_popcnt %6.0f ms, stockfish %6.0f ms; ratio %.2f and %.2f\n",
               f, n, art, a, b, s, a / s, b / s }'
}
for art in wall cpu; do
    if [ $art = wall ]; then declare -n t=wand; a=$sf_w_start; b=$sf_w_zwei
    else declare -n t=cpu; a=$sf_c_start; b=$sf_c_zwei; fi
    zeile "start position, 6" "$sf_n_start" $art "${t[engine_Start6]}" "${t[popcnt_Start6]}" "$a"
    zeile "second position, 5" "$sf_n_zwei" $art "${t[engine_Kiwipete5]}" "${t[popcnt_Kiwipete5]}" "$b"
    unset -n t
done
echo "(ratio: our time / Stockfish's for engine and engine_popcnt; $("$stockfish" <<<quit | head -1 | cut -d' ' -f1-2))"

echo
echo "start-up to \"uciok\", 20 runs of: printf 'uci\\nquit\\n' | <engine>"
TIMEFORMAT='%R %U %S'
# "min median mean" in ms of a column of seconds.
statistik() {
    sort -g | awk '{ z[NR] = $1 * 1000; s += z[NR] }
        END { printf "min %.0f ms, median %.0f ms, mean %.0f ms", z[1], z[int((NR + 1) / 2)], s / NR }'
}
for exe in engine engine_popcnt; do
    messungen=$(for _ in $(seq 20); do
        { time (printf 'uci\nquit\n' | "$BUILD/$exe" | grep -q uciok); } 2>&1
    done)
    printf '%-14s wall: %s;  cpu: %s\n' "$exe" \
        "$(awk '{ print $1 }' <<<"$messungen" | statistik)" \
        "$(awk '{ print $2 + $3 }' <<<"$messungen" | statistik)"
done
