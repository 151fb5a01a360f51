// Exact symmetries of the evaluation over many real positions: colour flip
// (recognizers included), left-right mirror without castling rights, and
// warm caches against cold ones.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "board/bits.h"
#include "eval/bewertung.h"
#include "eval/erkenner.h"
#include "tests/board/brett_hilfe.h"
#include "tests/eval/stellungen.h"

namespace {

// Reverses the bits within each byte, so every piece stays on its rank and changes file.
// Neighbouring bits are swapped first, then pairs, then halves of the byte: bit 0 moves to 1, then
// 3, then 7.
std::uint64_t spiegeleLinien(std::uint64_t b) {
    b = ((b >> 1) & 0x5555555555555555ULL) | ((b & 0x5555555555555555ULL) << 1);
    b = ((b >> 2) & 0x3333333333333333ULL) | ((b & 0x3333333333333333ULL) << 2);
    return ((b >> 4) & 0x0f0f0f0f0f0f0f0fULL) | ((b & 0x0f0f0f0f0f0f0f0fULL) << 4);
}

// Files mirrored (a <-> h); only for positions without castling rights.
Stellung_t linksRechts(const Stellung_t& s) {
    Stellung_t t = s;
    // Zero means no en passant square and must stay zero, as 0 ^ 7 would invent square 7.
    // Otherwise xor with 7 mirrors the file and keeps the rank: 20 becomes 19.
    t.epFeld = s.epFeld ? std::uint8_t(s.epFeld ^ 7) : 0;
    for (int f = 0; f < 2; ++f)
        for (int typ = 0; typ < 7; ++typ) t.farbe[f].bb[typ] = spiegeleLinien(s.farbe[f].bb[typ]);
    // Has to run after the bitboards are mirrored, because t began as a copy of the unmirrored
    // position.
    baueListen(t);
    return t;
}

// Called once per position, it compares the value with those of the colour flip, the mirror and,
// for a sample, empty caches. The warm caches live as long as the object, so later positions meet
// entries left by earlier ones.
struct Pruefer_t {
    std::unique_ptr<Bewertungscaches_t> warm = std::make_unique<Bewertungscaches_t>();
    std::unique_ptr<Bewertungscaches_t> kalt = std::make_unique<Bewertungscaches_t>();
    int geprueft = 0, gespiegelt = 0, kaltGeprueft = 0;
    int fehler = 0;

    void operator()(const Stellung_t& s, const Knoteninfo_t& k) {
        // Stops the work after the sixth position whose flip disagrees, so one fault does not
        // flood the log. Mirror and cold-cache mismatches fail through their own EXPECT and do not
        // count here.
        if (fehler > 5) return;
        ++geprueft;
        char fen[128];
        schreibeFen(s, fen);
        const int v = bewerte(s, k, *warm);

        const Stellung_t f = farbTausch(s);
        Knoteninfo_t kf;
        berechneKnoteninfo(f, kf);
        const int vf = bewerte(f, kf, *warm);
        const Erkennung_t e = endspielErkenner(s), ef = endspielErkenner(f);
        EXPECT_EQ(v, vf) << "colour flip: " << fen;
        EXPECT_TRUE(e.art == ef.art && e.wert == ef.wert) << "recognizer flip: " << fen;
        EXPECT_EQ(bewerteMitErkenner(s, k, *warm), bewerteMitErkenner(f, kf, *warm)) << fen;
        if (v != vf || e.art != ef.art || e.wert != ef.wert) ++fehler;

        // Castling rights have no mirror image: the mirrored king would stand on the d-file.
        if (s.rochade == 0) {
            ++gespiegelt;
            const Stellung_t m = linksRechts(s);
            Knoteninfo_t km;
            berechneKnoteninfo(m, km);
            EXPECT_EQ(v, bewerte(m, km, *warm)) << "left-right mirror: " << fen;
            const Erkennung_t em = endspielErkenner(m);
            EXPECT_TRUE(e.art == em.art && e.wert == em.wert) << "recognizer mirror: " << fen;
        }

        // Cold caches: a fresh zeroed set now and then (zeroing is the cost).
        if (geprueft % 16 == 0) {
            // Every sixteenth position is evaluated again with emptied caches, so a wrong value
            // taken from a warm entry shows up as a difference.
            ++kaltGeprueft;
            *kalt = Bewertungscaches_t{};
            EXPECT_EQ(v, bewerte(s, k, *kalt)) << "cold caches: " << fen;
        }
    }
};

void pruefeBaeume(int tiefe) {
    Pruefer_t p;
    for (const std::string& fen : ladeEpdFens(std::string(DATA_DIR) + "/perft/standard.epd")) {
        Partie_t partie;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(partie, k, fen.c_str())) << fen;
        Stellung_t s = partie.stellung;
        // std::ref makes the walk update this p, whose counters are read below. Pruefer_t cannot
        // be copied anyway, since it owns its caches through unique_ptr.
        besucheBaum(s, k, tiefe, std::ref(p));
    }
    // The minimum counts depend on the depth and catch a walk that visited too little.
    EXPECT_GT(p.geprueft, tiefe == 3 ? 500000 : 20000);
    EXPECT_GT(p.gespiegelt, tiefe == 3 ? 20000 : 1000);
    EXPECT_EQ(p.fehler, 0);
}

}  // namespace

TEST(Symmetrie, PerftBaeumeTiefeDrei) { pruefeBaeume(3); }

TEST(Symmetrie, Partiestellungen) {
    Pruefer_t p;
    for (const char* datei : {"masters-elite-1950-2025-400.pgn", "masters-classic-champions-400.pgn"}) {
        const auto knoten = ladePartieStellungen(std::string(DATA_DIR) + "/games/" + datei, 60);
        // A file that cannot be opened yields an empty list, which would otherwise pass unnoticed.
        EXPECT_GT(knoten.size(), 3000u) << datei;
        for (const Testknoten_t& t : knoten) p(t.s, t.k);
    }
    EXPECT_EQ(p.fehler, 0);
}

// Every cached position evaluated again after many others gives the same
// value as a fresh evaluation: entries replaced by colliding keys are
// recomputed, never mixed up.
TEST(Symmetrie, WarmGleichKaltUeberVieleStellungen) {
    const auto knoten = ladePartieStellungen(std::string(DATA_DIR) + "/games/masters-elite-1950-2025-400.pgn", 40);
    auto warm = std::make_unique<Bewertungscaches_t>();
    std::vector<int> erste;
    // The first pass records every value while filling the caches. The second pass starts only
    // afterwards, when an early position's entries may have been replaced.
    for (const Testknoten_t& t : knoten) erste.push_back(bewerte(t.s, t.k, *warm));
    auto kalt = std::make_unique<Bewertungscaches_t>();
    for (std::size_t i = 0; i < knoten.size(); ++i) {
        EXPECT_EQ(erste[i], bewerte(knoten[i].s, knoten[i].k, *warm));
        // Emptying the caches is costly, so only every eighth position gets the cold comparison.
        if (i % 8 == 0) {
            *kalt = Bewertungscaches_t{};
            EXPECT_EQ(erste[i], bewerte(knoten[i].s, knoten[i].k, *kalt));
        }
    }
}
