// Offline generator for the board's constant data: the magic factors and
// offsets of the slider tables (board/magie_daten.h) and the hash keys
// (board/schluessel_daten.h). Not part of the normal build.
//
//   g++ -std=c++20 -O2 -pthread devtools/gen_board_data.cpp -o gen_board_data
//   ./gen_board_data board
//
// The output is repeatable: every random choice comes from fixed seeds and
// fixed trial counts, and each square has its own generator, so the number
// of threads does not change the result.
//
// Slider lookup ("black magic" multiplication, one shared array):
//   bishop: table[offset + (((occ | ~maskB[sq]) * factor) >> 55)]
//   rook:   table[offset + (((occ | ~maskR[sq]) * factor) >> 52)]
// ORing the complement of the mask instead of ANDing the mask adds a
// constant to the product, which shifts and narrows the index range a
// factor produces; narrow, sparse ranges are what let 128 squares share
// one small array.
//
// Steps: for every square, hill climbs with many restarts collect factors
// with a short used index range and factors with few used cells. A greedy
// packer places the squares in turn, each with the candidate factor that
// ends the array earliest, at the lowest offset where all its used cells
// fall on cells nobody uses yet (so squares interleave through each
// other's unused cells); a local search over the placing order keeps the
// smallest array. Finally the array is rebuilt from the chosen constants
// exactly as the engine builds it and every square is checked.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

using Bitboard = std::uint64_t;

// Square numbering: a8 = 0, h8 = 7, a1 = 56, h1 = 63; row 0 is rank 8.
constexpr Bitboard Innenfelder = 0x007e7e7e7e7e7e00ULL;

// Trial budgets of the factor search per square, by the number of mask
// subsets (fixed counts, so the output is repeatable). Edge rooks get the
// most: their results vary most from run to run. Short climbs with many
// restarts beat long ones: a restart follows this many trials without
// progress.
constexpr long VersucheLaeufer = 2'400'000;
constexpr long VersucheTurm1024 = 10'000'000;
constexpr long VersucheTurm2048 = 20'000'000;
constexpr long VersucheTurm4096 = 10'000'000;
constexpr long VersucheOhneFortschritt = 10'000;
constexpr int Kandidaten = 24;  // factors kept per square and search goal
constexpr long PackSchritte = 6000;  // local search steps over the packing order

struct SplitMix_t {
    std::uint64_t zustand;
    std::uint64_t naechste() {
        std::uint64_t z = (zustand += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::uint64_t duenn() { return naechste() & naechste() & naechste(); }
};

Bitboard strahlen(int feld, Bitboard belegt, bool turm) {
    static constexpr int Richtungen[2][4][2] = {
        {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}},
        {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}};
    Bitboard angriffe = 0;
    for (const auto& d : Richtungen[turm]) {
        int reihe = feld / 8 + d[0], linie = feld % 8 + d[1];
        while (reihe >= 0 && reihe < 8 && linie >= 0 && linie < 8) {
            Bitboard b = 1ULL << (reihe * 8 + linie);
            angriffe |= b;
            if (belegt & b) break;
            reihe += d[0];
            linie += d[1];
        }
    }
    return angriffe;
}

Bitboard maske(int feld, bool turm) {
    if (!turm) return strahlen(feld, 0, false) & Innenfelder;
    Bitboard m = 0;
    for (int i = 1; i < 7; ++i) {
        m |= 1ULL << (i * 8 + feld % 8);
        m |= 1ULL << ((feld / 8) * 8 + i);
    }
    return m & ~(1ULL << feld);
}

std::string feldName(int feld) {
    return std::string{char('a' + feld % 8), char('8' - feld / 8)};
}

// One slider on one square: all subsets of its mask with their attack sets.
struct Aufgabe_t {
    int feld;
    bool turm;
    int shift;
    Bitboard maske;
    std::vector<Bitboard> teilmengen;
    std::vector<Bitboard> angriffe;
    std::vector<int> angriffsNr;  // small id per distinct attack set
};

// A factor with the cells it uses, relative to its lowest used index.
struct Kandidat_t {
    std::uint64_t faktor = 0;
    int tief = 0;   // lowest used index
    int spanne = 0; // highest - lowest + 1
    int belegt = 0; // used cells
    std::vector<std::pair<int, Bitboard>> zellen;  // (index - tief, attacks)
    std::uint64_t muster = 0;  // fingerprint of the cell layout
    std::vector<int> pruefReihe;  // used cells (index - tief), scattered for early rejects
};

Aufgabe_t baueAufgabe(int feld, bool turm) {
    Aufgabe_t a;
    a.feld = feld;
    a.turm = turm;
    a.shift = turm ? 52 : 55;
    a.maske = maske(feld, turm);
    std::unordered_map<Bitboard, int> nummern;
    Bitboard sub = 0;
    do {
        Bitboard att = strahlen(feld, sub, turm);
        auto [it, neu] = nummern.emplace(att, (int)nummern.size());
        a.teilmengen.push_back(sub);
        a.angriffe.push_back(att);
        a.angriffsNr.push_back(it->second);
        sub = (sub - 1) & a.maske;
    } while (sub);
    return a;
}

// Searches factors for one square. The trial aborts as soon as the used
// index range grows past the limit or two different attack sets meet.
class Sucher_t {
public:
    explicit Sucher_t(const Aufgabe_t& a) : aufgabe(a), stempel(4096, 0), wert(4096) {}

    // Returns false on a destructive collision or when the used range or the
    // number of used cells exceeds its limit; otherwise fills the figures.
    bool pruefe(std::uint64_t f, int grenzeSpanne, int grenzeBelegt, int& spanne, int& belegt, int& tief) {
        ++epoche;
        const Bitboard nicht = ~aufgabe.maske;
        int lo = INT_MAX, hi = -1, n = 0;
        const std::size_t anzahl = aufgabe.teilmengen.size();
        for (std::size_t i = 0; i < anzahl; ++i) {
            int idx = (int)(((aufgabe.teilmengen[i] | nicht) * f) >> aufgabe.shift);
            if (stempel[idx] == epoche) {
                if (wert[idx] != aufgabe.angriffsNr[i]) return false;
                continue;
            }
            stempel[idx] = epoche;
            wert[idx] = aufgabe.angriffsNr[i];
            lo = std::min(lo, idx);
            hi = std::max(hi, idx);
            if (hi - lo + 1 > grenzeSpanne || ++n > grenzeBelegt) return false;
        }
        spanne = hi - lo + 1;
        belegt = n;
        tief = lo;
        return true;
    }

    Kandidat_t kandidat(std::uint64_t f) {
        Kandidat_t k;
        k.faktor = f;
        pruefe(f, INT_MAX, INT_MAX, k.spanne, k.belegt, k.tief);
        const Bitboard nicht = ~aufgabe.maske;
        std::vector<Bitboard> zelle(4096, 0);
        for (std::size_t i = 0; i < aufgabe.teilmengen.size(); ++i)
            zelle[((aufgabe.teilmengen[i] | nicht) * f) >> aufgabe.shift] = aufgabe.angriffe[i];
        std::uint64_t h = 0xcbf29ce484222325ULL;
        for (int i = 0; i < 4096; ++i) {
            if (!zelle[i]) continue;
            k.zellen.emplace_back(i - k.tief, zelle[i]);
            h = (h ^ (std::uint64_t)(i - k.tief)) * 0x100000001b3ULL;
        }
        k.muster = h;
        for (const auto& z : k.zellen) k.pruefReihe.push_back(z.first);
        std::sort(k.pruefReihe.begin(), k.pruefReihe.end(), [](int x, int y) {
            return (std::uint32_t)(x * 0x9e3779b1u) < (std::uint32_t)(y * 0x9e3779b1u);
        });
        return k;
    }

private:
    const Aufgabe_t& aufgabe;
    std::vector<std::uint64_t> stempel;
    std::vector<int> wert;
    std::uint64_t epoche = 0;
};

// What the hill climb minimises first: the used index range (tables that
// tile) or the number of used cells (sparse tables that interleave).
enum class Ziel_t { Spanne, Belegt };

struct Wertung_t {
    int spanne, belegt;
};

bool besser(Ziel_t ziel, Wertung_t a, Wertung_t b) {
    if (ziel == Ziel_t::Spanne) return a.spanne != b.spanne ? a.spanne < b.spanne : a.belegt < b.belegt;
    return a.belegt != b.belegt ? a.belegt < b.belegt : a.spanne < b.spanne;
}

// Hill climb with restarts; keeps the best distinct layouts.
std::vector<Kandidat_t> sucheFaktoren(const Aufgabe_t& a, Ziel_t ziel, std::uint64_t saat, long versuche) {
    Sucher_t sucher(a);
    SplitMix_t rng{saat};
    std::vector<Kandidat_t> pool;  // sorted best first
    auto wertung = [](const Kandidat_t& k) { return Wertung_t{k.spanne, k.belegt}; };

    auto aufnehmen = [&](std::uint64_t f, Wertung_t w) {
        if ((int)pool.size() == Kandidaten && !besser(ziel, w, wertung(pool.back()))) return;
        Kandidat_t k = sucher.kandidat(f);
        for (const auto& p : pool)
            if (p.muster == k.muster && p.spanne == k.spanne && p.belegt == k.belegt) return;
        auto pos = std::find_if(pool.begin(), pool.end(),
                                [&](const Kandidat_t& p) { return besser(ziel, w, wertung(p)); });
        pool.insert(pos, std::move(k));
        if ((int)pool.size() > Kandidaten) pool.pop_back();
    };

    std::uint64_t aktuell = 0;
    Wertung_t akt{INT_MAX, INT_MAX};
    long seitFortschritt = 0;
    for (long t = 0; t < versuche || pool.empty(); ++t) {  // at least one factor
        std::uint64_t f;
        bool neustart = aktuell == 0 || seitFortschritt > VersucheOhneFortschritt;
        if (neustart) {
            f = rng.duenn();
        } else {
            f = aktuell;
            int bits = 1 + (int)(rng.naechste() % 3);
            for (int j = 0; j < bits; ++j) f ^= 1ULL << (rng.naechste() & 63);
        }
        // Trials stop early once they cannot beat both the current point
        // and the worst kept candidate.
        int grenzeSpanne = 4096, grenzeBelegt = 4096;
        if (!neustart) {
            bool voll = (int)pool.size() == Kandidaten;
            if (ziel == Ziel_t::Spanne)
                grenzeSpanne = std::max(akt.spanne, voll ? pool.back().spanne : 4096);
            else
                grenzeBelegt = std::max(akt.belegt, voll ? pool.back().belegt : 4096);
        }
        Wertung_t w;
        int tief;
        ++seitFortschritt;
        if (!sucher.pruefe(f, grenzeSpanne, grenzeBelegt, w.spanne, w.belegt, tief)) continue;
        aufnehmen(f, w);
        if (neustart || !besser(ziel, akt, w)) {
            if (neustart || besser(ziel, w, akt)) seitFortschritt = 0;
            aktuell = f;
            akt = w;
        }
    }
    return pool;
}

// Both searches for one square: two thirds of the budget for short ranges,
// one third for few used cells.
std::vector<Kandidat_t> sammleKandidaten(const Aufgabe_t& a, std::uint64_t saat, double mass) {
    long versuche = VersucheLaeufer;
    if (a.turm) {
        const std::size_t n = a.teilmengen.size();
        versuche = n <= 1024 ? VersucheTurm1024 : n <= 2048 ? VersucheTurm2048 : VersucheTurm4096;
    }
    versuche = (long)(versuche * mass);
    std::vector<Kandidat_t> alle = sucheFaktoren(a, Ziel_t::Spanne, saat, versuche * 2 / 3);
    for (auto& k : sucheFaktoren(a, Ziel_t::Belegt, saat ^ 0x5555555555555555ULL, versuche / 3)) {
        bool doppelt = false;
        for (const auto& p : alle) doppelt |= p.muster == k.muster && p.spanne == k.spanne && p.belegt == k.belegt;
        if (!doppelt) alle.push_back(std::move(k));
    }
    return alle;
}

struct Platz_t {
    int kandidat;
    long offset;
};

// The shared array while packing, kept as a bitmap of empty cells: the
// offset scan tests 64 starts at once by ANDing the bitmap shifted by each
// used cell. A cell counts as taken even where another square stored the
// same attack set: equal sets of different squares are too rare to matter.
class Packung_t {
public:
    long ende = 0;

    Packung_t() : leer(Kapazitaet / 64 + 2, ~0ULL) {}

    // Lowest start (position of the candidate's lowest used cell) at which
    // every used cell is empty.
    long suche(const Kandidat_t& c) const {
        for (long block = c.tief;; block += 64) {
            std::uint64_t frei = ~0ULL;
            for (int i : c.pruefReihe) {
                frei &= bits(block + i);
                if (!frei) break;
            }
            if (frei) return block + __builtin_ctzll(frei);
        }
    }

    void setze(const Kandidat_t& c, long start) {
        ende = std::max(ende, start + c.spanne);
        if (ende + 4096 + 128 > Kapazitaet) {
            std::fprintf(stderr, "packing: array larger than %ld\n", Kapazitaet);
            std::abort();
        }
        for (const auto& [i, att] : c.zellen) {
            long z = start + i;
            leer[z / 64] &= ~(1ULL << (z % 64));
        }
    }

private:
    static constexpr long Kapazitaet = 1L << 20;
    std::vector<std::uint64_t> leer;  // bit set: cell empty

    std::uint64_t bits(long z) const {  // empty flags of cells z..z+63
        long w = z / 64;
        int b = (int)(z % 64);
        return b ? (leer[w] >> b) | (leer[w + 1] << (64 - b)) : leer[w];
    }
};

// Greedy packing in the given order: each square takes the candidate that
// ends the array earliest, at its lowest fitting offset. Returns the array
// size, or LONG_MAX as soon as it cannot beat `schranke`.
long packe(const std::vector<std::vector<Kandidat_t>>& pools, const std::vector<int>& reihenfolge,
           std::vector<Platz_t>& plaetze, long schranke) {
    Packung_t packung;
    plaetze.assign(pools.size(), {0, 0});
    for (int q : reihenfolge) {
        const auto& pool = pools[q];
        long bestesEnde = LONG_MAX, besterStart = 0;
        int besterK = -1;
        for (int k = 0; k < (int)pool.size(); ++k) {
            const Kandidat_t& c = pool[k];
            long start = packung.suche(c);
            long neuEnde = std::max(packung.ende, start + c.spanne);
            if (neuEnde < bestesEnde || (neuEnde == bestesEnde && start - c.tief < besterStart - pool[besterK].tief)) {
                bestesEnde = neuEnde;
                besterStart = start;
                besterK = k;
            }
        }
        if (bestesEnde >= schranke) return LONG_MAX;
        packung.setze(pool[besterK], besterStart);
        plaetze[q] = {besterK, besterStart - pool[besterK].tief};
    }
    return packung.ende;
}

// Packing orders: largest range first and most used cells first, then a
// local search that moves one square a few places in the best order so far
// and keeps the move unless the array grows.
template <class Uhr>
long packeAmBesten(const std::vector<std::vector<Kandidat_t>>& pools, long schritte, std::vector<Platz_t>& bestePlaetze,
                   Uhr sekunden) {
    const int n = (int)pools.size();
    std::vector<int> nachSpanne(n), nachBelegt(n);
    for (int i = 0; i < n; ++i) nachSpanne[i] = nachBelegt[i] = i;
    std::stable_sort(nachSpanne.begin(), nachSpanne.end(),
                     [&](int x, int y) { return pools[x].front().spanne > pools[y].front().spanne; });
    std::stable_sort(nachBelegt.begin(), nachBelegt.end(),
                     [&](int x, int y) { return pools[x].front().belegt > pools[y].front().belegt; });

    long beste = LONG_MAX;
    std::vector<int> besteReihe;
    std::vector<Platz_t> plaetze;
    for (const auto& r : {nachSpanne, nachBelegt}) {
        long groesse = packe(pools, r, plaetze, beste);
        if (groesse < beste) {
            beste = groesse;
            besteReihe = r;
            bestePlaetze = plaetze;
        }
    }
    std::fprintf(stderr, "%7.1fs packing: %ld entries\n", sekunden(), beste);

    SplitMix_t rng{0x7061636b656e};
    for (long schritt = 0; schritt < schritte; ++schritt) {
        auto r = besteReihe;
        int von = (int)(rng.naechste() % n);
        int nach = std::clamp(von + (int)(rng.naechste() % 17) - 8, 0, n - 1);
        int q = r[von];
        r.erase(r.begin() + von);
        r.insert(r.begin() + nach, q);
        long groesse = packe(pools, r, plaetze, beste + 1);
        if (groesse > beste) continue;
        if (groesse < beste)
            std::fprintf(stderr, "%7.1fs packing step %ld: %ld entries\n", sekunden(), schritt, groesse);
        beste = groesse;
        besteReihe = r;
        bestePlaetze = plaetze;
    }
    return beste;
}

// Rebuilds the shared array from the constants exactly as the engine does
// and checks every subset of every square. Aborts on any fault.
void pruefeAlles(const std::vector<Aufgabe_t>& aufgaben, const std::vector<std::uint64_t>& faktoren,
                 const std::vector<long>& offsets, long groesse) {
    std::vector<Bitboard> tabelle(groesse, 0);
    for (std::size_t q = 0; q < aufgaben.size(); ++q) {
        const Aufgabe_t& a = aufgaben[q];
        if (offsets[q] < 0 || offsets[q] > UINT32_MAX) {
            std::fprintf(stderr, "check: %s offset %ld out of range\n", feldName(a.feld).c_str(), offsets[q]);
            std::abort();
        }
        Bitboard sub = 0;
        do {
            std::uint64_t idx = offsets[q] + (((sub | ~a.maske) * faktoren[q]) >> a.shift);
            Bitboard att = strahlen(a.feld, sub, a.turm);
            if (idx >= (std::uint64_t)groesse || (tabelle[idx] && tabelle[idx] != att)) {
                std::fprintf(stderr, "check: %s %s: cell %llu conflicts\n", a.turm ? "rook" : "bishop",
                             feldName(a.feld).c_str(), (unsigned long long)idx);
                std::abort();
            }
            tabelle[idx] = att;
            sub = (sub - 1) & a.maske;
        } while (sub);
    }
    for (std::size_t q = 0; q < aufgaben.size(); ++q) {
        const Aufgabe_t& a = aufgaben[q];
        Bitboard sub = 0;
        do {
            std::uint64_t idx = offsets[q] + (((sub | ~a.maske) * faktoren[q]) >> a.shift);
            if (tabelle[idx] != strahlen(a.feld, sub, a.turm)) {
                std::fprintf(stderr, "check: %s %s: wrong attacks\n", a.turm ? "rook" : "bishop",
                             feldName(a.feld).c_str());
                std::abort();
            }
            sub = (sub - 1) & a.maske;
        } while (sub);
    }
}

bool schreibeMagie(const std::string& pfad, const std::vector<std::uint64_t>& faktoren,
                   const std::vector<long>& offsets, long groesse) {
    FILE* f = std::fopen(pfad.c_str(), "w");
    if (!f) return false;
    std::fprintf(f,
                 "#pragma once\n"
                 "#include <cstdint>\n"
                 "\n"
                 "// Magic factors and offsets of the slider tables: all 64 bishop and 64\n"
                 "// rook squares share one array of SliderTabelleGroesse attack sets.\n"
                 "//   bishop: table[offset + (((occ | ~maskB[sq]) * faktor) >> 55)]\n"
                 "//   rook:   table[offset + (((occ | ~maskR[sq]) * faktor) >> 52)]\n"
                 "// Different occupancies, even of different squares, share a cell only\n"
                 "// when they want the same attack set. Index = square, a8 = 0 ... h1 = 63.\n"
                 "//\n"
                 "// Generated data, do not edit: made by devtools/gen_board_data.cpp. Rebuild:\n"
                 "//   g++ -std=c++20 -O2 -pthread devtools/gen_board_data.cpp -o gen_board_data\n"
                 "//   ./gen_board_data board\n"
                 "// and check with devtools/check_magics.cpp.\n"
                 "\n"
                 "struct MagieKonstante_t { std::uint64_t faktor; std::uint32_t offset; };\n");
    for (int turm = 0; turm < 2; ++turm) {
        std::fprintf(f, "\ninline constexpr MagieKonstante_t %s[64] = {\n", turm ? "TurmMagie" : "LaeuferMagie");
        for (int feld = 0; feld < 64; ++feld) {
            int q = turm * 64 + feld;
            std::fprintf(f, "    {0x%016llxULL, %6ld},  // %s\n", (unsigned long long)faktoren[q], offsets[q],
                         feldName(feld).c_str());
        }
        std::fprintf(f, "};\n");
    }
    std::fprintf(f, "\ninline constexpr int SliderTabelleGroesse = %ld;  // entries of the shared array\n", groesse);
    return std::fclose(f) == 0;
}

bool schreibeSchluessel(const std::string& pfad) {
    // Row 0: castling keys by flags value (0..15); row 8: en-passant keys of
    // the squares on ranks 6 and 3; rows 1..6 and 9..14: pieces; rest zero.
    std::uint64_t schluessel[16][64] = {};
    SplitMix_t rng{0x5eed0fb0a7d0da7aULL};
    std::vector<std::uint64_t> alle;
    auto neu = [&] {
        for (;;) {
            std::uint64_t k = rng.naechste();
            if (k == 0 || k == 0xd00faffefeaf0fd0ULL) continue;  // side-to-move constant
            if (std::find(alle.begin(), alle.end(), k) != alle.end()) continue;
            alle.push_back(k);
            return k;
        }
    };
    for (int zeile = 0; zeile < 16; ++zeile)
        for (int spalte = 0; spalte < 64; ++spalte) {
            bool belegt = (zeile >= 1 && zeile <= 6) || (zeile >= 9 && zeile <= 14) ||
                          (zeile == 0 && spalte < 16) ||
                          (zeile == 8 && ((spalte >= 16 && spalte <= 23) || (spalte >= 40 && spalte <= 47)));
            if (belegt) schluessel[zeile][spalte] = neu();
        }
    if (alle.size() != 12 * 64 + 16 + 16) {
        std::fprintf(stderr, "keys: %zu non-zero keys, expected 800\n", alle.size());
        std::abort();
    }

    FILE* f = std::fopen(pfad.c_str(), "w");
    if (!f) return false;
    std::fprintf(f,
                 "#pragma once\n"
                 "#include <cstdint>\n"
                 "\n"
                 "// Hash keys, indexed [piece code][square] with piece code = colour * 8 +\n"
                 "// type (white 1..6, black 9..14), square a8 = 0 ... h1 = 63.\n"
                 "// Row 0: castling keys indexed by the 4-bit castling flags (columns 0..15,\n"
                 "// flags value 0 has a key too). Row 8: en-passant keys, non-zero only for\n"
                 "// squares 16..23 and 40..47, so square 0 (no en passant) adds nothing.\n"
                 "// Rows 7 and 15 and all other cells of rows 0 and 8 are zero.\n"
                 "//\n"
                 "// Generated data (splitmix64, fixed seed), do not edit: made by\n"
                 "// devtools/gen_board_data.cpp. Rebuild:\n"
                 "//   g++ -std=c++20 -O2 -pthread devtools/gen_board_data.cpp -o gen_board_data\n"
                 "//   ./gen_board_data board\n"
                 "\n"
                 "inline constexpr std::uint64_t HashSchluessel[16][64] = {\n");
    for (int zeile = 0; zeile < 16; ++zeile) {
        std::fprintf(f, "    {  // %d\n", zeile);
        for (int spalte = 0; spalte < 64; spalte += 4)
            std::fprintf(f, "        0x%016llxULL, 0x%016llxULL, 0x%016llxULL, 0x%016llxULL,\n",
                         (unsigned long long)schluessel[zeile][spalte], (unsigned long long)schluessel[zeile][spalte + 1],
                         (unsigned long long)schluessel[zeile][spalte + 2], (unsigned long long)schluessel[zeile][spalte + 3]);
        std::fprintf(f, "    },\n");
    }
    std::fprintf(f, "};\n");
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output directory> [threads [budget scale]]\n", argv[0]);
        return 1;
    }
    const std::string ziel = argv[1];
    const int threads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const double mass = argc > 3 ? std::atof(argv[3]) : 1.0;  // trial budget scale, for experiments
    const auto beginn = std::chrono::steady_clock::now();
    auto sekunden = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count();
    };

    // Entries 0..63 bishops, 64..127 rooks.
    std::vector<Aufgabe_t> aufgaben;
    for (int turm = 0; turm < 2; ++turm)
        for (int feld = 0; feld < 64; ++feld) aufgaben.push_back(baueAufgabe(feld, turm));

    std::vector<std::vector<Kandidat_t>> pools(aufgaben.size());
    std::atomic<int> naechste{0};
    auto arbeiter = [&] {
        for (int q; (q = naechste.fetch_add(1)) < (int)aufgaben.size();) {
            // rooks first: the short bishop jobs then even out the threads' ends
            int a = (int)aufgaben.size() - 1 - q;
            pools[a] = sammleKandidaten(aufgaben[a], 0x6d61676963000000ULL + (std::uint64_t)a * 0x1000193ULL, mass);
            const Kandidat_t& b = pools[a].front();
            std::fprintf(stderr, "%7.1fs %s %s: range %d, used %d\n", sekunden(), aufgaben[a].turm ? "rook  " : "bishop",
                         feldName(aufgaben[a].feld).c_str(), b.spanne, b.belegt);
        }
    };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(arbeiter);
    for (auto& t : pool) t.join();

    std::vector<Platz_t> bestePlaetze;
    const long beste = packeAmBesten(pools, (long)(PackSchritte * mass), bestePlaetze, sekunden);

    std::vector<std::uint64_t> faktoren(aufgaben.size());
    std::vector<long> offsets(aufgaben.size());
    for (std::size_t q = 0; q < aufgaben.size(); ++q) {
        faktoren[q] = pools[q][bestePlaetze[q].kandidat].faktor;
        offsets[q] = bestePlaetze[q].offset;
    }
    pruefeAlles(aufgaben, faktoren, offsets, beste);
    std::fprintf(stderr, "%7.1fs check passed, %ld entries\n", sekunden(), beste);

    if (!schreibeMagie(ziel + "/magie_daten.h", faktoren, offsets, beste) ||
        !schreibeSchluessel(ziel + "/schluessel_daten.h")) {
        std::fprintf(stderr, "cannot write to %s\n", ziel.c_str());
        return 1;
    }
    std::fprintf(stderr, "%7.1fs done\n", sekunden());
    return 0;
}
