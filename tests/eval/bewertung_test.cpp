// Pinned numbers of the evaluation, the material table and the drawish
// scaling.
#include <gtest/gtest.h>

#include <memory>

#include "board/partie.h"
#include "eval/bewertung.h"
#include "eval/gewichte.h"
#include "eval/terme.h"

using gewichte::egTeil;
using gewichte::mgTeil;
using gewichte::packe;

namespace {

struct Aufbau_t {
    Partie_t p;
    Knoteninfo_t k;
    const Stellung_t& s() const { return p.stellung; }
};

Aufbau_t stelle(const char* fen) {
    Aufbau_t a;
    EXPECT_TRUE(setzePartie(a.p, a.k, fen)) << fen;
    return a;
}

Materialeintrag_t material(const char* fen) {
    const Aufbau_t a = stelle(fen);
    Materialeintrag_t e{};
    berechneMaterial(a.s(), a.k.materialSchluessel, e);
    return e;
}

}  // namespace

TEST(Bewertung, GrundstellungFuerBeideSeiten) {
    auto c = std::make_unique<Bewertungscaches_t>();
    for (const char* fen : {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                            "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1"}) {
        const Aufbau_t a = stelle(fen);
        EXPECT_EQ(bewerte(a.s(), a.k, *c), 68) << fen;
        EXPECT_EQ(bewerteMitErkenner(a.s(), a.k, *c), 72) << fen;  // odd multiple of 8 after rounding
    }
}

TEST(Bewertung, TermeNurWennIhrePhaseZaehlt) {
    auto c = std::make_unique<Bewertungscaches_t>();
    Bewertungsdetail_t d{};
    Aufbau_t a = stelle(nullptr);
    (void)bewerteDetail(a.s(), a.k, *c, d);
    EXPECT_EQ(d.t, 0);
    EXPECT_EQ(d.koenigAktivitaet[0], 0);
    EXPECT_EQ(d.koenigAktivitaet[1], 0);
    a = stelle("4k3/8/8/8/8/8/3P4/4KN2 w - - 0 1");
    (void)bewerteDetail(a.s(), a.k, *c, d);
    EXPECT_EQ(d.u, 0);
    EXPECT_EQ(d.koenigSicherheit, 0);
    EXPECT_NE(d.koenigAktivitaet[0], 0);
}

TEST(Material, GrundstellungUndLeichtfigur) {
    const Materialeintrag_t g = material(nullptr);
    EXPECT_EQ(g.weiss, 37205);
    EXPECT_EQ(g.schwarz, 37205);
    EXPECT_EQ(g.u, 256);
    EXPECT_EQ(g.t(), 0);
    EXPECT_EQ(g.differenz(), 0);
    EXPECT_EQ(g.imbalance(), 0);
    const Materialeintrag_t n = material("4k3/8/8/8/8/8/8/4KN2 w - - 0 1");
    EXPECT_EQ(n.weiss, 2975);
    EXPECT_EQ(n.schwarz, 0);
    EXPECT_EQ(n.u, 0);
    EXPECT_EQ(n.t(), 256);
}

TEST(Material, Signaturen) {
    struct Fall_t {
        const char* fen;
        std::int64_t imbalance;
    } const faelle[] = {
        // bishop against rook and pawn, once
        {"r3k2r/pppppppp/8/8/8/8/PPPPPPP1/2B1K2R w - - 0 1", packe(392, -129)},
        // the same with colours exchanged
        {"2b1k2r/ppppppp1/8/8/8/8/PPPPPPPP/R3K2R w - - 0 1", -packe(392, -129)},
        // two bishops against two knights, plus the bishop pair
        {"1n2k1n1/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1", packe(121, -30) + packe(0, 190)},
        // two bishops against a rook
        {"4k2r/pppppppp/8/8/8/8/PPPPPPPP/2B1KB2 w - - 0 1", packe(455, 33) + packe(0, 190)},
        // knight and bishop against a rook
        {"4k2r/pppppppp/8/8/8/8/PPPPPPPP/2B1KN2 w - - 0 1", packe(97, 8)},
        // equal material: nothing
        {"r3k3/pppppppp/8/8/8/8/PPPPPPPP/R3K3 w - - 0 1", 0},
    };
    for (const Fall_t& f : faelle) EXPECT_EQ(material(f.fen).imbalance(), f.imbalance) << f.fen;
}

TEST(Material, LeererCacheIstGueltig) {
    auto c = std::make_unique<Bewertungscaches_t>();
    const Aufbau_t a = stelle("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    ASSERT_EQ(a.k.materialSchluessel, 0u);
    const Materialeintrag_t& e = materialEintrag(a.s(), a.k.materialSchluessel, c->material);
    EXPECT_EQ(e.t(), 256);
    // The pawn key of a pawnless position is 0 too: a zeroed entry must not pass for it.
    ASSERT_EQ(a.k.bauernSchluessel, 0u);
    const Bauerninfo_t& b = bauernInfo(a.s(), a.k.bauernSchluessel, c->bauern);
    EXPECT_EQ(b.offeneLinien, 0xff);
    EXPECT_EQ(b.fangfelder[0], ~Bitboard(0));
}

TEST(Bauern, DoppelbauerAufIsolierterLinie) {
    // White d2, d3 alone on the d-file; black pawns c7, e7 keep them from being passers.
    const Aufbau_t a = stelle("4k3/2p1p3/8/8/8/3P4/3P4/4K3 w - - 0 1");
    Bauerninfo_t b{};
    berechneBauern(a.s(), a.k.bauernSchluessel, b);
    const std::int64_t erwartet = packe(90, 144) + packe(98, 149) + 2 * packe(-80, -99) + packe(-116, -114) + packe(-151, -139);
    EXPECT_EQ(mgTeil(b.wertSeite[0]), mgTeil(erwartet));
    EXPECT_EQ(egTeil(b.wertSeite[0]), egTeil(erwartet));
}

TEST(Skalierung, UngleicheLaeufer) {
    const Aufbau_t a = stelle("2b1k3/p7/8/8/8/8/P7/2B1K3 w - - 0 1");
    Bauerninfo_t b{};
    berechneBauern(a.s(), a.k.bauernSchluessel, b);
    EXPECT_EQ(skaliereRemis(a.s(), b, 500), 282);
    EXPECT_EQ(skaliereRemis(a.s(), b, -500), -282);
    EXPECT_EQ(skaliereRemis(a.s(), b, 800), 800 - 112 * 800 / 256);
    // Compressed beyond 1,000, the same for both signs.
    for (int e : {1001, 3000, 5003, 5004, 5012, 9000, 40000})
        EXPECT_EQ(skaliereRemis(a.s(), b, e), -skaliereRemis(a.s(), b, -e)) << e;
    // Same-coloured bishops are not scaled.
    const Aufbau_t g = stelle("1b2k3/p7/8/8/8/8/P7/2B1K3 w - - 0 1");
    berechneBauern(g.s(), g.k.bauernSchluessel, b);
    EXPECT_EQ(skaliereRemis(g.s(), b, 500), 500);
}

TEST(Skalierung, OhneBauernGegenBauern) {
    const Aufbau_t a = stelle("4k3/4p3/8/8/8/8/8/R3K2r w - - 0 1");
    Bauerninfo_t b{};
    berechneBauern(a.s(), a.k.bauernSchluessel, b);
    EXPECT_EQ(skaliereRemis(a.s(), b, 300), -1);
    EXPECT_EQ(skaliereRemis(a.s(), b, 1000), 208);
    EXPECT_EQ(skaliereRemis(a.s(), b, -300), -300);
    const Aufbau_t f = stelle("r3k3/8/8/8/8/8/4P3/4K2R w - - 0 1");
    berechneBauern(f.s(), f.k.bauernSchluessel, b);
    EXPECT_EQ(skaliereRemis(f.s(), b, -300), 1);
    EXPECT_EQ(skaliereRemis(f.s(), b, -1000), -208);
}

// Below 5,000 material a side's king-safety factor would turn negative and
// turn a king in danger into a bonus; the factor stops at 0 instead.
TEST(Koenigssicherheit, WenigMaterialKehrtNichtUm) {
    // Black: king in the open against queen and rooks, only five pawns left.
    const Aufbau_t a = stelle("8/8/3k4/pp3ppp/8/8/PPPPPPPP/RN1QKB1R w KQ - 0 1");
    auto c = std::make_unique<Bewertungscaches_t>();
    const Bauerninfo_t& b = bauernInfo(a.s(), a.k.bauernSchluessel, c->bauern);
    const Schutzeintrag_t& sch = terme::schutz(a.s(), a.k, b, c->schutz);
    const int gewicht[2] = {200, 0};
    int proKoenig[2];
    const int mitWenig = terme::koenigSicherheit(a.s(), a.k, b, sch, 30000, 3619, gewicht, proKoenig);
    ASSERT_LT(proKoenig[1], 0);  // black's king is in danger
    const int mitNull = terme::koenigSicherheit(a.s(), a.k, b, sch, 30000, 5000, gewicht, nullptr);
    EXPECT_EQ(mitWenig, mitNull);
}

// The line bonus of the pawn race needs a passer whose promotion square lies
// outside the catch squares (the intersection over all passers): never with
// one passer, but with passers on a5 and h5 the two squares share nothing.
TEST(Koenigsaktivitaet, WettlaufLinienBonus) {
    struct Fall_t {
        const char* aufLinie;   // black king on a line through a promotion square
        const char* abseits;    // the same, black king off every such line
        int bonus;
    } const faelle[] = {
        {"4k3/8/8/P6P/8/6K1/8/8 w - - 0 1", "8/8/8/P6P/8/6K1/8/2k5 w - - 0 1", 247},
        {"4k3/8/8/P6P/8/6K1/8/8 b - - 0 1", "8/8/8/P6P/8/6K1/8/2k5 b - - 0 1", 247},
        // a single passer: its promotion square is always a catch square
        {"4k3/8/8/P7/8/6K1/8/8 w - - 0 1", "8/8/8/P7/8/6K1/8/2k5 w - - 0 1", 0},
    };
    auto c = std::make_unique<Bewertungscaches_t>();
    for (const Fall_t& f : faelle) {
        const Aufbau_t a = stelle(f.aufLinie), o = stelle(f.abseits);
        const Bauerninfo_t ba = bauernInfo(a.s(), a.k.bauernSchluessel, c->bauern);
        const Bauerninfo_t bo = bauernInfo(o.s(), o.k.bauernSchluessel, c->bauern);
        EXPECT_EQ(terme::koenigAktivitaet(a.s(), a.k, ba, Weiss) - terme::koenigAktivitaet(o.s(), o.k, bo, Weiss),
                  f.bonus)
            << f.aufLinie;
    }
}
