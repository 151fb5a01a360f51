#!/usr/bin/env bash
# Checks the tools and libraries the build needs and installs what is missing
# when we are root on a Debian-like system; otherwise names the packages.
#
#   scripts/setup-deps.sh            build, tests and benchmarks
#   scripts/setup-deps.sh fuzz       also clang with the libFuzzer runtime
#   scripts/setup-deps.sh stockfish  also Stockfish (benchmark comparison)
#   scripts/setup-deps.sh gui        also xboard, Xvfb, Fairy-Max and Phalanx
#                                    (the games of make test-gui)
#   scripts/setup-deps.sh bitbases   also Snakemake (the bitbase workflow) and
#                                    strace (its CI check)
#   scripts/setup-deps.sh syzygy     also zstd headers (to build the Syzygy
#                                    generator) and libfathom (to probe its
#                                    tables): scripts/check-bitbases.sh
#
# Exit status 0 when everything needed is there afterwards.
set -euo pipefail

fehlend=()   # Debian packages still missing

hat() { command -v "$1" >/dev/null 2>&1; }

# A header in the compiler's default include path.
hat_header() { [ -f "/usr/include/$1" ] || [ -f "/usr/local/include/$1" ]; }

# Can clang build and link a libFuzzer target?
hat_fuzzer() {
    hat clang++ || return 1
    local tmp
    tmp=$(mktemp -d)
    printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' \
        > "$tmp/f.cpp"
    local rc=0
    clang++ -fsanitize=fuzzer,address,undefined "$tmp/f.cpp" -o "$tmp/f" >/dev/null 2>&1 || rc=1
    rm -rf "$tmp"
    return $rc
}

pruefe() {
    fehlend=()
    hat cmake || fehlend+=(cmake)
    hat make || fehlend+=(make)
    hat g++ || fehlend+=(g++)
    hat ninja || fehlend+=(ninja-build)
    hat_header gtest/gtest.h || fehlend+=(libgtest-dev)
    hat_header benchmark/benchmark.h || fehlend+=(libbenchmark-dev)
    # The PGN reader's tests compare replayed games with pgn-extract's.
    hat pgn-extract || [ -x /usr/games/pgn-extract ] || fehlend+=(pgn-extract)
    # The full game collections (make book, the long PGN test) are xz archives.
    hat xz || fehlend+=(xz-utils)
    # The install test renders the manual page.
    hat man || fehlend+=(man-db)
    hat groff || fehlend+=(groff-base)
    for extra in "$@"; do
        case "$extra" in
        fuzz)
            hat clang++ || fehlend+=(clang)
            hat_fuzzer || fehlend+=(libclang-rt-dev)
            ;;
        stockfish)
            [ -x /usr/games/stockfish ] || hat stockfish || fehlend+=(stockfish)
            ;;
        gui)
            [ -x /usr/games/xboard ] || hat xboard || fehlend+=(xboard)
            hat Xvfb || fehlend+=(xvfb)
            # Xvfb compiles its keymap with xkbcomp when it starts.
            hat xkbcomp || fehlend+=(x11-xkb-utils)
            [ -x /usr/games/fairymax ] || hat fairymax || fehlend+=(fairymax)
            [ -x /usr/games/phalanx ] || hat phalanx || fehlend+=(phalanx)
            ;;
        bitbases)
            hat snakemake || fehlend+=(snakemake)
            # CI lists the bitbase files a creation opens.
            hat strace || fehlend+=(strace)
            ;;
        syzygy)
            hat_header zstd.h || fehlend+=(libzstd-dev)
            hat_header tbprobe.h || fehlend+=(libfathom-dev)
            ;;
        *)
            echo "setup-deps: unknown extra '$extra' (known: fuzz, stockfish, gui, bitbases, syzygy)" >&2
            exit 2
            ;;
        esac
    done
}

pruefe "$@"
[ ${#fehlend[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ] && hat apt-get; then
    echo "setup-deps: installing ${fehlend[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${fehlend[@]}" >/dev/null
    pruefe "$@"
    # ninja is optional: the Makefile falls back to make.
    rest=()
    for p in "${fehlend[@]}"; do [ "$p" = ninja-build ] || rest+=("$p"); done
    [ ${#rest[@]} -eq 0 ] && exit 0
    echo "setup-deps: still missing after apt-get install: ${rest[*]}" >&2
    exit 1
fi

rest=()
for p in "${fehlend[@]}"; do [ "$p" = ninja-build ] || rest+=("$p"); done
if [ ${#rest[@]} -eq 0 ]; then
    echo "setup-deps: ninja not found (Debian package ninja-build); building with make instead" >&2
    exit 0
fi
echo "setup-deps: missing: ${fehlend[*]}" >&2
echo "setup-deps: install them, on Debian or Ubuntu with:" >&2
echo "    sudo apt-get install ${fehlend[*]}" >&2
exit 1
