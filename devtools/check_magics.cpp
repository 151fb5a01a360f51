// Checks board/magie_daten.h on its own, independent of the generator:
// rebuilds the shared slider array from the stored factors and offsets the
// way the engine fills it, then looks up every occupancy of every mask and
// a run of random full-board occupancies against a plain ray walk.
//
//   g++ -std=c++20 -O2 -I. devtools/check_magics.cpp -o check_magics
//   ./check_magics
//
// Exit status 0 and one summary line when all 128 squares are right.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "board/magie_daten.h"

namespace {

using Bitboard = std::uint64_t;

// a8 = 0 ... h1 = 63; row 0 is rank 8, column 0 is file a.
Bitboard strahl(int feld, Bitboard belegt, int dx, int dy) {
    Bitboard angriffe = 0;
    for (int x = feld % 8 + dx, y = feld / 8 + dy; x >= 0 && x < 8 && y >= 0 && y < 8; x += dx, y += dy) {
        Bitboard b = 1ULL << (y * 8 + x);
        angriffe |= b;
        if (belegt & b) break;
    }
    return angriffe;
}

Bitboard angriffe(int feld, Bitboard belegt, bool turm) {
    if (turm)
        return strahl(feld, belegt, 1, 0) | strahl(feld, belegt, -1, 0) | strahl(feld, belegt, 0, 1) |
               strahl(feld, belegt, 0, -1);
    return strahl(feld, belegt, 1, 1) | strahl(feld, belegt, 1, -1) | strahl(feld, belegt, -1, 1) |
           strahl(feld, belegt, -1, -1);
}

Bitboard maske(int feld, bool turm) {
    if (!turm) return angriffe(feld, 0, false) & 0x007e7e7e7e7e7e00ULL;
    constexpr Bitboard LinieA = 0x0001010101010100ULL;  // a7..a2
    constexpr Bitboard Reihe8 = 0x000000000000007eULL;  // b8..g8
    return ((LinieA << (feld % 8)) | (Reihe8 << (feld / 8 * 8))) & ~(1ULL << feld);
}

struct Slider_t {
    const char* name;
    const MagieKonstante_t* magie;
    int shift;
    bool turm;
};

constexpr Slider_t Slider[2] = {{"bishop", LaeuferMagie, 55, false}, {"rook", TurmMagie, 52, true}};

std::uint64_t index(const Slider_t& s, int feld, Bitboard belegt) {
    const MagieKonstante_t& m = s.magie[feld];
    return m.offset + (((belegt | ~maske(feld, s.turm)) * m.faktor) >> s.shift);
}

int fehler = 0;

void melde(const Slider_t& s, int feld, const char* was, std::uint64_t idx) {
    if (++fehler <= 20)
        std::fprintf(stderr, "%s %c%c: %s (cell %llu)\n", s.name, 'a' + feld % 8, '8' - feld / 8, was,
                     (unsigned long long)idx);
}

}  // namespace

int main() {
    std::vector<Bitboard> tabelle(SliderTabelleGroesse, 0);

    // Fill exactly as the engine does; a cell may be written twice only
    // with the same attack set.
    for (const Slider_t& s : Slider)
        for (int feld = 0; feld < 64; ++feld) {
            const Bitboard m = maske(feld, s.turm);
            Bitboard sub = 0;
            do {
                std::uint64_t idx = index(s, feld, sub);
                Bitboard att = angriffe(feld, sub, s.turm);
                if (idx >= tabelle.size())
                    melde(s, feld, "index beyond the array", idx);
                else if (tabelle[idx] && tabelle[idx] != att)
                    melde(s, feld, "conflicting write", idx);
                else
                    tabelle[idx] = att;
                sub = (sub - 1) & m;
            } while (sub);
        }
    if (fehler) return 1;

    long geprueft = 0;
    for (const Slider_t& s : Slider)
        for (int feld = 0; feld < 64; ++feld) {
            const Bitboard m = maske(feld, s.turm);
            Bitboard sub = 0;
            do {
                std::uint64_t idx = index(s, feld, sub);
                if (tabelle[idx] != angriffe(feld, sub, s.turm)) melde(s, feld, "wrong attacks", idx);
                ++geprueft;
                sub = (sub - 1) & m;
            } while (sub);

            // Real boards also hold pieces outside the mask (border squares,
            // the slider itself); the OR with the mask's complement must
            // make them irrelevant.
            std::uint64_t x = 0x9e3779b97f4a7c15ULL * (feld + 1 + 64 * s.turm);
            for (int i = 0; i < 2000; ++i) {
                x ^= x << 13, x ^= x >> 7, x ^= x << 17;
                Bitboard belegt = x & (x >> 11);
                std::uint64_t idx = index(s, feld, belegt);
                if (tabelle[idx] != angriffe(feld, belegt, s.turm)) melde(s, feld, "wrong attacks, full board", idx);
                ++geprueft;
            }
        }

    // Two fixed cases: a rook on a1 sees 14 squares on an empty board, and a
    // rook on d4 stops at a piece on d6, including it.
    const Slider_t& turm = Slider[1];
    if (__builtin_popcountll(tabelle[index(turm, 56, 0)]) != 14) melde(turm, 56, "empty board", 0);
    const Bitboard d6 = 1ULL << 19, d7 = 1ULL << 11;
    Bitboard d4 = tabelle[index(turm, 35, d6)];
    if (!(d4 & d6) || (d4 & d7)) melde(turm, 35, "blocker on d6", 0);

    long belegteZellen = 0;
    for (Bitboard b : tabelle) belegteZellen += b != 0;
    std::uint32_t maxOffset = 0;
    for (const Slider_t& s : Slider)
        for (int feld = 0; feld < 64; ++feld) maxOffset = std::max(maxOffset, s.magie[feld].offset);

    if (fehler) {
        std::fprintf(stderr, "%d errors\n", fehler);
        return 1;
    }
    std::printf("ok: %ld lookups, array %d entries (%ld used), offsets up to %u\n", geprueft,
                SliderTabelleGroesse, belegteZellen, maxOffset);
    return 0;
}
