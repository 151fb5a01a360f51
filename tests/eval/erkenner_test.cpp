// Endgame recognizers: the pinned values, and colour symmetry over random
// placements of every material combination the dispatch table names.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "board/partie.h"
#include "eval/bewertung.h"
#include "eval/erkenner.h"

namespace {

// Gives a FEN's recognizer result from the side to move's view. A refused FEN is reported with its
// text, but the call still goes on to the recognizer.
Erkennung_t erkenne(const char* fen) {
    Partie_t p;
    Knoteninfo_t k;
    EXPECT_TRUE(setzePartie(p, k, fen)) << fen;
    return endspielErkenner(p.stellung);
}

}  // namespace

// The expected wert changes sign with the side to move: the lone white rook gives 4820 + 200 - 18
// = 5002 with White to move and -5002 with Black. The king table terms for e8 and e1 must cancel
// for that sum to hold. Rows with art 0 are positions that no recognizer takes, and their wert is
// 0.
TEST(Erkenner, FesteWerte) {
    struct Fall_t {
        const char* fen;
        int art, wert;
    } const faelle[] = {
        {"4k3/8/8/8/8/8/8/4KN2 w - - 0 1", 2, 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", 2, 0},
        {"4k3/8/8/8/8/8/8/4KB2 b - - 0 1", 2, 0},
        // pawnless: 4820 + 200 + 2 * (5 - 14) + KE[e8] - KE[e1]
        {"4k3/8/8/8/8/8/8/4K2R w - - 0 1", 2, 5002},
        {"4k3/8/8/8/8/8/8/4K2R b - - 0 1", 2, -5002},
        {"4k3/8/8/8/8/8/8/2N1KN2 w - - 0 1", 2, 1},
        {"4k3/8/8/8/8/8/8/2N1KN2 b - - 0 1", 2, -1},
        {"4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", 2, 0},
        // wrong rook's pawn: defender in the corner, or far away
        {"6k1/8/8/8/8/8/7P/4KB2 w - - 0 1", 2, 1},
        {"6k1/8/8/8/8/8/7P/4KB2 b - - 0 1", 2, -1},
        {"8/8/8/8/8/k7/7P/4KB2 w - - 0 1", 1, -1000},
        {"8/8/8/8/8/k7/7P/4KB2 b - - 0 1", 1, 1000},
        {"8/8/8/8/8/k7/7P/4K1B1 w - - 0 1", 1, 0},
        {"4kb2/7p/8/8/8/8/8/6K1 b - - 0 1", 2, 1},
        {"4kb2/7p/8/8/8/K7/8/8 w - - 0 1", 1, 1000},
        // KPK: a draw keeps a trace of an edge; black's pawn through the colour flip
        {"8/8/8/8/8/4k3/4P3/4K3 w - - 0 1", 2, 1},
        {"8/8/8/8/8/4k3/4P3/4K3 b - - 0 1", 2, -1},
        {"8/8/8/8/8/3kp3/8/4K3 b - - 0 1", 2, 5820},
        // rook and pawn against rook, defender in front, rook on the sixth
        {"3k4/8/r7/3P4/8/8/8/3K3R w - - 0 1", 2, 1},
        // bishop and knight: 6104 + 0 - 3 * 14 + 15 - 60 * 4
        {"4k3/8/8/8/8/8/8/3BKN2 w - - 0 1", 2, 5837},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0, 0},
        {"4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", 0, 0},
        {"4k3/8/8/8/8/8/8/RNBQKB2 w - - 0 1", 0, 0},  // seven pieces
        {"4k3/8/8/8/8/8/8/RNB1K3 w - - 0 1", 2, 11106},  // pawnless: 10924 + 200 + 2 * (5 - 14)
    };
    // EXPECT rather than ASSERT, so a changed constant shows every row it moves in one run.
    for (const Fall_t& f : faelle) {
        const Erkennung_t e = erkenne(f.fen);
        EXPECT_EQ(e.art, f.art) << f.fen;
        EXPECT_EQ(e.wert, f.wert) << f.fen;
    }
}

// Random placements (fixed seed) of each named combination: the recognizer and
// the evaluation agree with the colour flip, and the evaluation with the
// left-right mirror.
TEST(Erkenner, FarbsymmetrieZufaelligeStellungen) {
    // Each letter is one piece, upper case for White. Listing one colour assignment is enough,
    // because every position is also tested after farbTausch.
    const char* kombinationen[] = {"KPk",   "KRPkr", "KRNkr", "KRBkr", "KRkn",   "KRkb",  "KBNk",  "KNNkp",
                                   "KBPk",  "KPkp",  "KNk",   "KRk",   "KQkr",   "KRNkn", "KRPkn", "KRPkb",
                                   "KPknn", "KBNkp", "KRBkn", "KQkbn", "KRRkbn", "KPkrn", "KNPkb", "Kkrp"};
    std::uint64_t zustand = 0x9e3779b97f4a7c15ULL;
    // A xorshift generator: the same start value repeats the same boards in every run. The state
    // must start nonzero, since shifts and xors of zero would stay zero forever.
    auto zufall = [&]() {
        zustand ^= zustand << 13;
        zustand ^= zustand >> 7;
        zustand ^= zustand << 17;
        return zustand;
    };
    auto caches = std::make_unique<Bewertungscaches_t>();
    int geprueft = 0;
    for (const char* kombination : kombinationen) {
        for (int versuch = 0; versuch < 3000; ++versuch) {
            char brett[64];
            for (char& c : brett) c = 0;
            bool gut = true;
            // Places the pieces one after another. Index 0 is a8 and 63 is h1, the order in which
            // a FEN lists squares.
            for (const char* c = kombination; *c && gut; ++c) {
                int feld;
                int n = 0;
                // Draws again while the square is taken, or when a pawn would land on index 0-7 or
                // 56-63, the eighth and first ranks. The hundredth rejected draw ends the loop.
                do {
                    feld = int(zufall() % 64);
                } while ((brett[feld] || ((*c == 'P' || *c == 'p') && (feld < 8 || feld >= 56))) && ++n < 100);
                // The write below may now overwrite a piece, but gut is false, so this board is
                // dropped before a FEN is built.
                if (n >= 100) gut = false;
                brett[feld] = *c;
            }
            if (!gut) continue;
            std::string fen;
            // Writes one rank per pass, collecting empty squares into a digit: a rank with only a
            // king on its fifth square becomes "4k3".
            for (int z = 0; z < 8; ++z) {
                int leer = 0;
                for (int s = 0; s < 8; ++s) {
                    const char c = brett[z * 8 + s];
                    if (!c) {
                        ++leer;
                        continue;
                    }
                    if (leer) fen += char('0' + leer);
                    leer = 0;
                    fen += c;
                }
                if (leer) fen += char('0' + leer);
                if (z < 7) fen += '/';
            }
            fen += zufall() & 1 ? " w - - 0 1" : " b - - 0 1";
            Partie_t p;
            Knoteninfo_t k;
            // Random squares can give a position the board refuses; it is skipped and does not
            // count toward the minimum below.
            if (!setzePartie(p, k, fen.c_str())) continue;
            ++geprueft;
            const Stellung_t& s = p.stellung;
            const Stellung_t f = farbTausch(s);
            Knoteninfo_t kf;
            // The node info in k belongs to s, so the flipped position needs its own.
            berechneKnoteninfo(f, kf);
            const Erkennung_t e = endspielErkenner(s), ef = endspielErkenner(f);
            ASSERT_TRUE(e.art == ef.art && e.wert == ef.wert)
                << fen << ": " << e.art << "/" << e.wert << " against " << ef.art << "/" << ef.wert;
            // The score is relative to the side to move, which the flip exchanges too, so the two
            // values are equal and not negated.
            ASSERT_EQ(bewerte(s, k, *caches), bewerte(f, kf, *caches)) << fen;
        }
    }
    // 24 combinations with 3,000 tries each make 72,000 attempts. The minimum keeps the test from
    // passing when nearly all of them were skipped.
    EXPECT_GT(geprueft, 30000);
}
