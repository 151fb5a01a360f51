#!/usr/bin/env bash
# CI checks of the bitbase set (after "make build"; needs snakemake, strace,
# and for the last step libfathom-dev and ../shared beside the clone):
#  1. "make bitbases PIECES=3" runs the Snakemake workflow on two cores; the
#     files equal those of the one-after-the-other driver byte for byte.
#  2. The creation really reads the declared inputs: for every three-piece
#     name and the four-piece names of step 4, strace lists the bitbase files
#     a creation opens, which must be its prerequisites exactly.
#  3. A dry run (-n) of the Slurm profile plans the whole five-piece set:
#     285 jobs, each with its prerequisites as inputs.
#  4. The Syzygy generator (../shared/tools/build-syzygy-tb) makes KRvKP with
#     the tables it reaches, in this test's folder, and
#     scripts/check-bitbases.sh compares KTKB and its mirror KBKT with it.
#     Skipped with a message when ../shared is missing.
set -euo pipefail
wurzel=$(cd "$(dirname "$0")/../.." && pwd)
cd "$wurzel"
arbeit=$wurzel/build/ci-bitbases
rm -rf "$arbeit"
mkdir -p "$arbeit"
engine=$wurzel/build/engine
liste() { python3 bitbase/bitbases.py list "$1"; }

echo "--- 1. the workflow on the three-piece set"
make bitbases DIR="$arbeit/snakemake" PIECES=3 CORES=2 >"$arbeit/snakemake.log" 2>&1 ||
    { tail -n 40 "$arbeit/snakemake.log"; exit 1; }
grep -q "steps (100%) done" "$arbeit/snakemake.log" || { echo "snakemake did not run"; exit 1; }
make bitbases DIR="$arbeit/script" PIECES=3 RUNNER=script >"$arbeit/script.log" 2>&1 ||
    { tail -n 40 "$arbeit/script.log"; exit 1; }
n=0
for name in $(liste 3 | cut -d: -f1); do
    cmp "$arbeit/snakemake/$name.qbb" "$arbeit/script/$name.qbb"
    n=$((n + 1))
done
echo "$n files, the same bytes from snakemake and from the driver"

# The bitbase files a creation of $1 opens, in the folder $2, sorted.
gelesen() {
    (cd "$2" && strace -f -e trace=open,openat -o "$arbeit/strace.$1" "$engine" --CreateBitbase "$1" >/dev/null)
    grep -o '[A-Z]*\.qbb"' "$arbeit/strace.$1" | tr -d '"' | sed 's/\.qbb$//' | sort -u
}
vorausgesetzt() { liste "$2" | awk -F': *' -v n="$1" '$1 == n { print $2 }' | tr ' ' '\n' | sed '/^$/d' | sort -u; }
pruefeGelesen() {  # name, folder, pieces
    rm -f "$2/$1.qbb"
    if ! diff <(gelesen "$1" "$2") <(vorausgesetzt "$1" "$3") >"$arbeit/diff.$1"; then
        echo "$1 reads other bitbases than its prerequisites (< read, > declared):"
        cat "$arbeit/diff.$1"
        exit 1
    fi
    [ -s "$2/$1.qbb" ] || { echo "$1 was not created"; exit 1; }
}

echo "--- 2. the creation reads exactly the prerequisites"
if command -v strace >/dev/null 2>&1; then
    for name in $(liste 3 | cut -d: -f1); do
        pruefeGelesen "$name" "$arbeit/script" 3
    done
    echo "three-piece names: reads = prerequisites"
else
    echo "strace is not installed: skipped"
fi

echo "--- 3. dry run of the cluster submission for the five-piece set"
mkdir -p "$arbeit/leer"
snakemake -n -s bitbase/Snakefile --directory "$arbeit/leer" --profile bitbase/slurm \
    --config engine="$engine" pieces=5 >"$arbeit/trocken.log" 2>&1 ||
    { tail -n 40 "$arbeit/trocken.log"; exit 1; }
# Each planned job as "NAME: INPUT ..." in the form of the list.
python3 - "$arbeit/trocken.log" >"$arbeit/geplant" <<'PY'
import re, sys
jobs = {}
for block in open(sys.argv[1]).read().split("\n\n"):
    if not re.search(r"^(local)?rule bitbase:", block.strip(), re.M):
        continue
    name = re.search(r"wildcards: name=(\w+)", block).group(1)
    m = re.search(r"^\s*input: (.*)$", block, re.M)
    ins = [x.strip()[:-4] for x in m.group(1).split(",")] if m else []
    jobs[name] = sorted(ins)
for name in sorted(jobs):
    print(name + ": " + " ".join(jobs[name]))
PY
liste 5 | python3 -c '
import sys
for z in sys.stdin:
    name, _, vor = z.partition(":")
    print(name + ": " + " ".join(sorted(vor.split())))' | LC_ALL=C sort >"$arbeit/erwartet"
diff "$arbeit/geplant" "$arbeit/erwartet" >/dev/null || {
    echo "planned jobs differ from the list (< planned, > listed):"
    diff "$arbeit/geplant" "$arbeit/erwartet" | head -40
    exit 1
}
grep -q "sbatch\|cluster" bitbase/slurm/config.yaml
echo "$(wc -l <"$arbeit/geplant") jobs planned, each with its prerequisites as inputs"

echo "--- 4. comparison with Syzygy tables"
werkzeug=$wurzel/../shared/tools/build-syzygy-tb
if [ ! -x "$werkzeug" ]; then
    echo "SKIPPED: ../shared/tools/build-syzygy-tb is missing, no Syzygy comparison"
    exit 0
fi
tb=$("$werkzeug" "$arbeit/syzygy-build")
mkdir -p "$arbeit/syzygy"
(
    cd "$arbeit/syzygy"
    export RTBPATH=$PWD RTBWDIR=$PWD
    for t in KQvK KRvK KBvK KNvK; do "$tb/rtbgen" -t 2 -w "$t" >/dev/null; done
    "$tb/rtbgenp" -t 2 -w KPvK >/dev/null
    for t in KQvKR KRvKR KRvKB KRvKN; do "$tb/rtbgen" -t 2 -w "$t" >/dev/null; done
    "$tb/rtbgenp" -t 2 -w KRvKP >/dev/null
)
ls "$arbeit/syzygy/KRvKP.rtbw" >/dev/null
snakemake -s bitbase/Snakefile --directory "$arbeit/script" --cores 2 KTKB.qbb KBKT.qbb \
    --config engine="$engine" pieces=4 >"$arbeit/ktkb.log" 2>&1 || { tail -n 40 "$arbeit/ktkb.log"; exit 1; }
for name in KTKB KBKT; do
    pruefeGelesen "$name" "$arbeit/script" 4
done
echo "KTKB, KBKT: reads = prerequisites"
COUNT=${COUNT:-300000} scripts/check-bitbases.sh "$arbeit/syzygy" "$arbeit/script" KTKB KBKT
