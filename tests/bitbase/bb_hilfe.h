#pragma once
// Shared helpers of the bitbase tests: a scratch directory per test program,
// symmetries of a position, and bitbases created once per run.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "bitbase/erzeugung.h"
#include "bitbase/index.h"
#include "tests/testordner.h"

// The program's scratch folder under the build folder.
inline const std::string& testVerzeichnis() { return testOrdner(); }

// Runs f with the scratch directory as working directory.
template <typename F>
auto imVerzeichnis(const std::string& dir, F f) {
    char alt[4096];
    const bool hatAlt = getcwd(alt, sizeof alt) != nullptr;
    if (chdir(dir.c_str()) != 0)
        std::abort();
    auto r = f();
    if (hatAlt && chdir(alt) != 0)
        std::abort();
    return r;
}

// Creates each named bitbase once per program run in the scratch directory.
inline bool sorgeFuer(const std::vector<const char*>& namen, int threads = 1) {
    static std::map<std::string, bool> fertig;
    for (const char* n : namen) {
        if (fertig.count(n))
            continue;
        fertig[n] = imVerzeichnis(testVerzeichnis(), [&] { return erzeugeBitbase(n, threads); });
        if (!fertig[n])
            return false;
    }
    return true;
}

// Symmetry k of a square: bit 0 mirrors columns, bit 1 rows, bit 2 transposes.
inline int symmetrie(int k, int f) {
    if (k & 1)
        f ^= 7;
    if (k & 2)
        f ^= 56;
    if (k & 4)
        f = (f >> 3 & 7) | (f << 3 & 56);
    return f;
}

inline BitbaseStellung_t abgebildet(BitbaseStellung_t b, int k) {
    for (int i = 0; i < b.steinzahl(); ++i)
        b.steine[i].feld = symmetrie(k, b.steine[i].feld);
    if (b.epFeld >= 0)
        b.epFeld = std::int8_t(symmetrie(k, b.epFeld));
    return b;
}

// State of index i in a creation state table.
inline int zustand(const std::vector<std::uint8_t>& z, std::uint64_t i) { return (z[i >> 2] >> (2 * (i & 3))) & 3; }
