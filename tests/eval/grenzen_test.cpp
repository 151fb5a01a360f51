// Positions at the limits the board accepts, and no allocation on the
// evaluation path.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "board/partie.h"
#include "eval/bewertung.h"
#include "eval/erkenner.h"
#include "eval/gewichte.h"
#include "tests/eval/stellungen.h"

namespace {
std::atomic<long> Anforderungen{0};
}

void* operator new(std::size_t n) {
    Anforderungen.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Kept out of line: inlined into a caller, GCC pairs the free with the
// built-in new and warns of a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

// Each is evaluated from both sides and colour-flipped; the sanitizer build
// checks the packed arithmetic and the table indices.
TEST(Grenzen, ExtremeStellungen) {
    const char* fens[] = {
        "kqqqqqqq/qq6/8/8/8/8/6QQ/QQQQQQQK w - - 0 1",            // nine queens each
        "nnnnnnnn/1k1nn3/8/8/8/8/1K1NN3/NNNNNNNN w - - 0 1",      // ten knights each
        "kbbbbbbb/bb1b4/8/8/8/8/4B1BB/BBBBBBBK b - - 0 1",        // ten bishops each
        "rrrrrrrr/1k1rr3/8/8/8/8/1K1RR3/RRRRRRRR w - - 0 1",      // ten rooks each
        "4k3/8/8/8/8/8/8/4K3 w - - 0 1",                          // kings only
        "4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",            // all pawns, no pieces
        // Pawns on the last and first ranks, KPK shapes with unmovable
        // pawns: the board refuses them now.
        "PPPPk3/8/8/8/8/8/8/ppppK3 w - - 0 1",
        "P3k3/8/8/8/8/8/8/4K2p b - - 0 1",
        "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",
        "rnbqkbnr/8/8/8/8/8/8/RNBQKBNR w KQkq - 0 1",             // no pawns, full pieces
        "QQQQQQQQ/QK6/8/8/8/8/8/6k1 b - - 0 1",                   // nine queens against the bare king
        "k7/8/8/8/8/8/pppppppp/K7 w - - 0 1",                     // eight pawns one step from promotion
        // Found by hill-climbing the packed sum: x-rays on many queens and
        // pins push a half beyond 16 bits (middlegame 50,557 and endgame
        // 96,084; the negative extreme; the largest score found, 82,715).
        "2k1r1qq/RR1qPqqr/R3BB2/4B3/2BBK3/1rB3r1/qqRR1RRq/qn4Rn w - - 0 1",
        "N3k2N/1QbRp3/b1Q5/1b1b4/2Q1brr1/2R1qRQ1/rrrrQQQQ/2rRKQr1 w - - 0 1",
        "k7/1RQ4Q/4Q3/1Q4Q1/3Q3R/5Q1R/K1Q4R/4QRR1 w - - 0 1",
    };
    auto c = std::make_unique<Bewertungscaches_t>();
    int gelesen = 0;
    for (const char* fen : fens) {
        Partie_t p;
        Knoteninfo_t k;
        if (!setzePartie(p, k, fen)) continue;  // the board decides what it accepts
        ++gelesen;
        const Stellung_t& s = p.stellung;
        const int v = bewerte(s, k, *c);
        // The packed sum's halves equal the sums of the terms' halves: nothing wrapped.
        Bewertungsdetail_t d{};
        (void)bewerteDetail(s, k, *c, d);
        const std::int64_t teile[] = {d.imbalance, d.bauern[0], -d.bauern[1], d.mobilitaet[0], -d.mobilitaet[1],
                                      d.figuren[0], -d.figuren[1]};
        long long mg = d.koenigSicherheit, eg = d.koenigAktivitaet[0] - d.koenigAktivitaet[1];
        for (const std::int64_t t : teile) {
            mg += gewichte::mgTeil(t);
            eg += gewichte::egTeil(t);
        }
        EXPECT_EQ(gewichte::mgTeil(d.summe), mg) << fen;
        EXPECT_EQ(gewichte::egTeil(d.summe), eg) << fen;
        EXPECT_GT(v, -250000) << fen;
        EXPECT_LT(v, 250000) << fen;
        const Stellung_t f = farbTausch(s);
        Knoteninfo_t kf;
        berechneKnoteninfo(f, kf);
        EXPECT_EQ(v, bewerte(f, kf, *c)) << fen;
        const Erkennung_t e = endspielErkenner(s), ef = endspielErkenner(f);
        EXPECT_TRUE(e.art == ef.art && e.wert == ef.wert) << fen;
        (void)bewerteMitErkenner(s, k, *c);
    }
    EXPECT_GE(gelesen, 12);
}

TEST(Grenzen, KeineAllokationBeimBewerten) {
    const auto knoten = ladePartieStellungen(std::string(DATA_DIR) + "/games/masters-classic-champions-400.pgn", 20);
    auto c = std::make_unique<Bewertungscaches_t>();
    ASSERT_GT(knoten.size(), 500u);
    const long vorher = Anforderungen.load();
    long summe = 0;
    for (const Testknoten_t& t : knoten) {
        summe += bewerte(t.s, t.k, *c);
        summe += bewerteMitErkenner(t.s, t.k, *c);
        summe += endspielErkenner(t.s).wert;
    }
    EXPECT_EQ(Anforderungen.load(), vorher);
    EXPECT_NE(summe, 1);  // keeps the loop
}
