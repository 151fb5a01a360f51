#!/usr/bin/env bash
# Plays a match under the real xboard GUI on a virtual X server: the engine
# in its own XBoard mode against a peer engine, and prints the score and how
# the games ended (mate, draw rules, resignation, adjudication, and the
# endings that must never happen: time forfeits, illegal moves, crashes).
#
#   scripts/xboard-match.sh [options]
#
#   --engine PATH      our engine (default build/engine); the shipped book
#                      Brindlex.opn is copied beside it into the work folder
#   --opponent CMD     the second engine's command (default /usr/games/fairymax);
#                      "uci-self" is the same engine in UCI mode behind polyglot,
#                      named "UCI-Brindlex" (so the score is the XBoard front end's)
#   --games N          games (default 20), colours alternate
#   --tc MIN:SEC       base time (default 0:10)
#   --inc SEC          increment (default 0.1)
#   --ponder           pondering on for both engines (default off)
#   --out DIR          work folder (default xboard-match): games.pgn, debug.txt
#                      (the engines' traffic), xboard.log
#   --display N        the virtual display's number (default: first free of 90..99)
#
# Needs xboard and Xvfb (scripts/setup-deps.sh gui).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
engine=$repo/build/engine
opponent=/usr/games/fairymax
games=20
tc=0:10
inc=0.1
ponder=false
out=xboard-match
display=""

while [ $# -gt 0 ]; do
    case $1 in
        --engine) engine=$2; shift 2 ;;
        --opponent) opponent=$2; shift 2 ;;
        --games) games=$2; shift 2 ;;
        --tc) tc=$2; shift 2 ;;
        --inc) inc=$2; shift 2 ;;
        --ponder) ponder=true; shift ;;
        --out) out=$2; shift 2 ;;
        --display) display=$2; shift 2 ;;
        -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

xboard=$(command -v xboard || echo /usr/games/xboard)
[ -x "$xboard" ] && command -v Xvfb >/dev/null || { echo "xboard and Xvfb are needed: scripts/setup-deps.sh gui" >&2; exit 1; }
[ -x "$engine" ] || { echo "no engine at $engine (make first)" >&2; exit 1; }

mkdir -p "$out/engine" "$out/home"
out=$(cd "$out" && pwd)
cp "$engine" "$out/engine/engine"
cp "$repo/Brindlex.opn" "$out/engine/"
rm -f "$out/games.pgn"
# xboard starts the second engine in $out/engine (-sd), so polyglot finds the
# copy there without a path that xboard would split at spaces.
if [ "$opponent" = uci-self ]; then
    polyglot=$(command -v polyglot || echo /usr/games/polyglot)
    [ -x "$polyglot" ] || { echo "polyglot is needed for uci-self (apt-get install polyglot)" >&2; exit 1; }
    opponent="$polyglot -noini -ed . -ec ./engine -en UCI-Brindlex"
fi

if [ -z "$display" ]; then
    for n in $(seq 90 99); do
        if [ ! -e /tmp/.X$n-lock ] && [ ! -e /tmp/.X11-unix/X$n ]; then display=$n; break; fi
    done
fi
[ -n "$display" ] || { echo "no free display among :90 to :99" >&2; exit 1; }
Xvfb ":$display" -screen 0 1024x768x16 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1

# Its own home keeps xboard off the user's settings file.
HOME=$out/home DISPLAY=":$display" "$xboard" -fcp "$out/engine/engine" -fd "$out/engine" \
    -scp "$opponent" -sd "$out/engine" -matchGames "$games" -tc "$tc" -inc "$inc" \
    -saveGameFile "$out/games.pgn" -noGUI -autoCallFlag true -popupExitMessage false \
    -ponderNextMove "$ponder" -debug -nameOfDebugFile "$out/debug.txt" -saveSettingsOnExit false >"$out/xboard.log" 2>&1 || true

# Score and endings from the saved games (our engine's name starts with Brindlex).
python3 - "$out/games.pgn" <<'PY'
import re, sys, collections
text = open(sys.argv[1], errors="replace").read() if len(sys.argv) > 1 else ""
n = win = loss = draw = 0
ends = collections.Counter()
for game in re.split(r"\n(?=\[Event )", text):
    white = re.search(r'^\[White "([^"]*)"', game, re.M)
    result = re.search(r'^\[Result "([^"]*)"', game, re.M)
    if not white or not result:
        continue
    n += 1
    r, ours_white = result.group(1), white.group(1).startswith("Brindlex")
    if r == "1/2-1/2":
        draw += 1
    elif r in ("1-0", "0-1"):
        if (r == "1-0") == ours_white: win += 1
        else: loss += 1
    body = " ".join(game.split("\n\n", 1)[-1].split())
    end = re.search(r"\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$", body)
    ends[end.group(1) if end else "(no end comment) " + r] += 1
print(f"games {n}: wins {win}, losses {loss}, draws {draw}, score {100 * (win + draw / 2) / max(n, 1):.1f} %")
for e, k in ends.most_common():
    print(f"{k:5d}  {e}")
PY
echo "our engine answered \"Illegal move\" or \"Error\": $(grep -cE '<first : (Illegal move|Error)' "$out/debug.txt" || true) times"
