#!/usr/bin/env bash
# Produces time logs by playing real games and trains the time network on
# them with the engine's own "time" command.
#
#   scripts/train-timenet.sh [options]
#
#   --engine PATH        engine executable (default build/engine_popcnt, else build/engine)
#   --fastchess PATH     the match runner: its executable, its source folder or its
#                        source archive (.tar.gz), built into the work folder;
#                        default: "fastchess" on PATH
#   --out DIR            work folder (default timenet-training)
#   --tc "TC ..."        time controls in fastchess form (default "4+0.04 10+0.1")
#   --opponents "..."    "self" and/or UCI engines by name or path
#                        (default "self toga2 glaurung"; missing ones are skipped)
#   --games N            games per opponent and time control (default 20, even)
#   --holdout K          every K-th block of 30 log lines is held back (default 5)
#   --hidden H           neurons of the first hidden layer (default 5)
#   --passes N           training passes (default 1000)
#   --skip-games         train on the logs already in DIR/logs
#   --store              write the trained network into timenet/zeitnetz.cpp
#
# Every engine process of ours appends to its own log DIR/logs/<tc>-<opponent>-<pid>.log
# ("TimeLogfile" with %p). The logs are then split into a training part and a held-back
# part (whole blocks of consecutive lines, so neighbouring iterations of one search do
# not land on both sides); the network is trained on the first, and the error ("Mittlerer
# Fehler", the root of the mean squared error) is measured on the second for the
# constant network (factor 0.08) and for the trained one. Results: DIR/zeitnetz.txt
# (network text), DIR/report.txt (figures), DIR/games/*.pgn.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
engine=""
fastchess=""
out=timenet-training
tcs="4+0.04 10+0.1"
opponents="self toga2 glaurung"
games=20
holdout=5
hidden=5
passes=1000
skip_games=0
store=0

while [ $# -gt 0 ]; do
    case $1 in
        --engine) engine=$2; shift 2 ;;
        --fastchess) fastchess=$2; shift 2 ;;
        --out) out=$2; shift 2 ;;
        --tc) tcs=$2; shift 2 ;;
        --opponents) opponents=$2; shift 2 ;;
        --games) games=$2; shift 2 ;;
        --holdout) holdout=$2; shift 2 ;;
        --hidden) hidden=$2; shift 2 ;;
        --passes) passes=$2; shift 2 ;;
        --skip-games) skip_games=1; shift ;;
        --store) store=1; shift ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

ganzzahl() { [[ $2 =~ ^[0-9]+$ ]] && [ "$2" -ge "$3" ] || { echo "$1 needs a whole number >= $3, not '$2'" >&2; exit 2; }; }
ganzzahl --games "$games" 2
ganzzahl --holdout "$holdout" 2
ganzzahl --hidden "$hidden" 1
ganzzahl --passes "$passes" 1

if [ -z "$engine" ]; then
    for e in "$repo/build/engine_popcnt" "$repo/build/engine"; do
        if [ -x "$e" ]; then engine=$e; break; fi
    done
fi
[ -n "$engine" ] && [ -x "$engine" ] || { echo "no engine executable (build it or give --engine)" >&2; exit 1; }
engine=$(cd "$(dirname "$engine")" && pwd)/$(basename "$engine")

mkdir -p "$out/logs" "$out/games"
out=$(cd "$out" && pwd)

# The match runner: an executable as it is; a source folder or archive is built
# in the work folder.
finde_fastchess() {
    local p=$1
    if [ -z "$p" ]; then
        command -v fastchess || { echo "fastchess not on PATH; give --fastchess" >&2; return 1; }
        return 0
    fi
    if [ -f "$p" ] && [ -x "$p" ]; then
        echo "$p"
        return 0
    fi
    local src=$out/fastchess-src
    if [ -f "$p" ]; then
        rm -rf "$src"
        mkdir -p "$src"
        tar -xzf "$p" -C "$src" --strip-components=1
    elif [ -d "$p" ]; then
        src=$p
    else
        echo "fastchess: no such file or folder: $p" >&2
        return 1
    fi
    if [ ! -x "$src/fastchess" ]; then
        echo "building fastchess in $src ..." >&2
        make -C "$src" -j2 >"$out/fastchess-build.log" 2>&1 ||
            { tail -n 20 "$out/fastchess-build.log" >&2; return 1; }
    fi
    echo "$src/fastchess"
}

if [ $skip_games = 0 ]; then
    fc=$(finde_fastchess "$fastchess")
    openings=$repo/data/openings/masters-8ply.epd
    for tc in $tcs; do
        for opp in $opponents; do
            if [ "$opp" = self ]; then
                gegner=$engine
                name=self
                gegner_name=brindlex-b
            else
                gegner=$(command -v "$opp" || true)
                [ -z "$gegner" ] && [ -x "/usr/games/$opp" ] && gegner=/usr/games/$opp
                name=$(basename "$opp")
                gegner_name=$name
                if [ -z "$gegner" ]; then
                    echo "skipping $opp: not installed (apt-get install $opp)" >&2
                    continue
                fi
            fi
            tag=${tc//[^0-9a-zA-Z]/_}-$name
            log=$out/logs/$tag-%p.log
            echo "== $games games at $tc: brindlex against $name" >&2
            # Our engine logs in every pairing; in self-play both sides do.
            # The openings come from the file, so our engine's own book stays off.
            unsere=("option.TimeLogfile=$log" option.OwnBook=false)
            # Other engines play on one thread (Glaurung starts with two).
            gegner_log=(option.Threads=1)
            [ "$opp" = self ] && gegner_log=("${unsere[@]}")
            (cd "$out" && "$fc" \
                -engine cmd="$engine" name=brindlex "${unsere[@]}" \
                -engine cmd="$gegner" name="$gegner_name" "${gegner_log[@]}" \
                -each tc="$tc" option.Hash=16 timemargin=200 \
                -openings file="$openings" format=epd order=random \
                -srand $RANDOM -rounds $((games / 2)) -games 2 -repeat -concurrency 1 \
                -autosaveinterval 0 -recover \
                -pgnout file="$out/games/$tag.pgn" >"$out/games/$tag.txt" 2>&1) ||
                echo "fastchess ended with an error, see $out/games/$tag.txt" >&2
            grep -E "^Score of|^Elo|^Results of" "$out/games/$tag.txt" | tail -n 3 >&2 || true
        done
    done
fi

# Split the logs: whole blocks of 30 lines, every K-th one held back.
cat "$out"/logs/*.log 2>/dev/null | awk 'NF == 18' >"$out/alle.log" || true
n=$(wc -l <"$out/alle.log")
[ "$n" -gt 0 ] || { echo "no time-log lines in $out/logs" >&2; exit 1; }
awk -v k="$holdout" 'int((NR - 1) / 30) % k != k - 1' "$out/alle.log" >"$out/training.log"
awk -v k="$holdout" 'int((NR - 1) / 30) % k == k - 1' "$out/alle.log" >"$out/holdout.log"
n_train=$(wc -l <"$out/training.log")
n_hold=$(wc -l <"$out/holdout.log")
# Both parts must hold lines, or the errors below would be blank figures.
if [ "$n_train" -eq 0 ] || [ "$n_hold" -eq 0 ]; then
    echo "only $n time-log lines in $out/logs: at least $((30 * (holdout - 1) + 1)) are needed (blocks of 30," \
        "one block in $holdout held back); play more games" >&2
    exit 1
fi

# The constant network: every weight 0, the output bias 0.08.
{
    echo "3 "
    echo "16 5 3 1 "
    for _ in 1 2 3 4 5; do printf '0 %.0s' $(seq 17); echo; done
    for _ in 1 2 3; do echo "0 0 0 0 0 0 "; done
    echo "0.08 0 0 0 "
} >"$out/konstant.txt"

# Runs "time" lines through the engine and prints its replies. The input
# ends without "quit", which would stop a "time learn" still running.
zeit() {
    { echo uci; printf '%s\n' "$@"; } | "$engine" 2>&1 >/dev/null | grep '^info string' || true
}
# The error of a network file on a log: one pass reports the error of the
# network as it was read (the step comes after the error is summed).
fehler() {
    zeit "time read $1" "time add $2" "time learn 1" | sed -n 's/^info string Mittlerer Fehler //p' | tail -n 1
}

echo "training on $n_train lines, $n_hold held back ..." >&2
zeit "time init $hidden" "time add $out/training.log" "time learn $passes" "time write $out/zeitnetz.txt" \
    >"$out/training.txt"
trainiert=$(sed -n 's/^info string Mittlerer Fehler //p' "$out/training.txt" | tail -n 1)
[ -s "$out/zeitnetz.txt" ] || { echo "training wrote no network; see $out/training.txt" >&2; exit 1; }

pgns=("$out"/games/*.pgn)
partien=0
[ -e "${pgns[0]}" ] && partien=$(cat "${pgns[@]}" | grep -c '^\[Result ' || true)
zeitverluste=0
[ -e "${pgns[0]}" ] && zeitverluste=$(cat "${pgns[@]}" | grep -ci '^\[Termination "time forfeit' || true)
konstant=$(fehler "$out/konstant.txt" "$out/holdout.log")
gelernt=$(fehler "$out/zeitnetz.txt" "$out/holdout.log")
if [ -z "$trainiert" ] || [ -z "$konstant" ] || [ -z "$gelernt" ]; then
    echo "the engine reported no error for a network; see $out/training.txt" >&2
    exit 1
fi
{
    echo "games: $partien (time forfeits: $zeitverluste)"
    echo "log lines: $n (training $n_train, held back $n_hold)"
    echo "network: 16-$hidden-3-1, $passes passes"
    echo "training error (Mittlerer Fehler) of the trained network: $trainiert"
    echo "held-back error, constant network 0.08: $konstant"
    echo "held-back error, trained network:       $gelernt"
} | tee "$out/report.txt"

if [ $store = 1 ]; then
    ziel=$repo/timenet/zeitnetz.cpp
    awk -v netz="$out/zeitnetz.txt" '
        /^const char\* const ZeitnetzText =/ {
            print
            n = 0
            while ((getline zeile < netz) > 0) text[++n] = zeile
            for (i = 1; i <= n; ++i) printf "    \"%s\\n\"%s\n", text[i], i == n ? ";" : ""
            ueberspringen = 1
            next
        }
        ueberspringen { if (/;$/) ueberspringen = 0; next }
        { print }' "$ziel" >"$ziel.neu"
    mv "$ziel.neu" "$ziel"
    echo "stored in $ziel" >&2
fi
