#!/usr/bin/env bash
# Compares the engine's bitbases with Syzygy WDL tables, an independent
# generator and format, on random legal positions of each named material:
# either side to move, side 0 of the name as white or as black (so the probe
# reads the file and its mirror, as the search does), en-passant squares
# where they can occur. Syzygy's cursed win counts as a win and its blessed
# loss as a loss, since the bitbases ignore the fifty-move rule.
#
#   scripts/check-bitbases.sh SYZYGY_DIR QBB_DIR NAME...
#
# NAME in the engine's letters (KDTKT); both NAME.qbb and its mirror
# (KTKDT) must be in QBB_DIR, and the Syzygy table of the material
# (KQRvKR.rtbw) with every table it reaches in SYZYGY_DIR; with ONE_FILE=1
# only NAME.qbb, whose own bit (does the name's first side win?) is then
# compared. COUNT positions a name (default 1000000), random seed SEED
# (default 1). Prints each
# disagreement ("DIFF FEN bitbase=R syzygy=R", R from white's view: 1 white
# wins, 0 neither, -1 black wins) and one summary line a name; exit status 1
# when any name disagrees. Needs Debian's libfathom-dev (scripts/setup-deps.sh
# syzygy); builds the probe program build/tests/bb_stichprobe when missing.
set -euo pipefail
if [ $# -lt 3 ]; then
    echo "usage: $0 SYZYGY_DIR QBB_DIR NAME..." >&2
    exit 2
fi
wurzel=$(cd "$(dirname "$0")/.." && pwd)
syzygy=$(realpath "$1")
qbb=$(realpath "$2")
shift 2
anzahl=${COUNT:-1000000}
saat=${SEED:-1}
build=${BUILD:-$wurzel/build}
programm=$build/tests/bb_stichprobe
if [ ! -x "$programm" ]; then
    [ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ] || make -C "$wurzel" configure >/dev/null
    cmake "$build" >/dev/null
    cmake --build "$build" --target bb_stichprobe >/dev/null || {
        echo "check-bitbases: cannot build bb_stichprobe (needs libfathom-dev: scripts/setup-deps.sh syzygy)" >&2
        exit 2
    }
fi
fehler=0
for name in "$@"; do
    "$programm" "$syzygy" "$qbb" "$name" "$anzahl" "$saat" ${ONE_FILE:+eine} || fehler=1
done
exit $fehler
