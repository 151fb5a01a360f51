// The node search, the quiescence search and the move picker called directly
// on fixed positions: picker order, standing pat and captures, null move,
// late-move reductions, futility pruning, the history table and the MultiPV
// margin. The tests state relations (a rule fires or not, a depth in the
// table, a score computed here from the static evaluation) rather than node
// counts that move with every change of the evaluation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/notation.h"
#include "board/partie.h"
#include "board/zugmachen.h"
#include "search/schnittstelle/grenzen.h"
#include "search/suche.h"
#include "tests/search/such_hilfe.h"

// Reaches the searcher's private state (the friend declared in suche.h).
struct SucheTestZugang_t {
    // Makes `fen` the root of a fresh search with a 1 MB table and returns the
    // root record; the caller owns `grenzen` for the searcher's lifetime.
    static SuchStapel_t* wurzel(Suche_t& s, const char* fen, Suchgrenzen_t& grenzen) {
        Knoteninfo_t k;
        if (!setzePartie(s.spiel_, k, fen))
            return nullptr;
        s.stapel_[1].knoten = k;
        s.stapel_[1].ply = -1;
        // A neutral move of the opponent led here: a king move "to" the
        // opponent king's square (no recapture, no null move before).
        const int gk = s.spiel_.stellung.farbe[1 - s.spiel_.stellung.amZug].koenig();
        s.stapel_[0].aktuellerZug = 0;
        s.stapel_[1].aktuellerZug = kodiere(gk, gk, ArtKoenig);
        s.stapel_[1].rueck.opferTyp = 0;
        s.stapel_[1].killer1 = s.stapel_[1].killer2 = 0;
        s.stapel_[2].killer1 = s.stapel_[2].killer2 = 0;
        s.letzterNullPly_ = -1;
        s.stop_.store(false);
        s.grenzen_ = &grenzen;
        s.wurzelBester_.store(0);
        s.knoten_.store(0);
        s.tabelle_.setzeGroesse(std::size_t(1) << 20);
        s.tabelle_.leere();
        s.historie_[0] = Historie_t{};
        s.historie_[1] = Historie_t{};
        return &s.stapel_[2];
    }
    static Stellung_t& stellung(Suche_t& s) { return s.spiel_.stellung; }
    static const Knoteninfo_t& knoteninfo(Suche_t& s) { return s.stapel_[1].knoten; }
    static Historie_t& historie(Suche_t& s, int farbe) { return s.historie_[farbe]; }
    // The rounded static evaluation of the root, as the search sees it.
    static int statisch(Suche_t& s) { return s.bewerteKnoten(s.stapel_[1].knoten); }
    // Static evaluation of the position after `z` (side to move then).
    static int statischNach(Suche_t& s, Zug z) {
        Knoteninfo_t kk;
        Ruecknahme_t r;
        if (!macheZug(s.spiel_.stellung, s.stapel_[1].knoten, kk, z, r))
            return 0;
        const int v = s.bewerteKnoten(kk);
        nimmZurueck(r);
        return v;
    }
    static int multiPvScore(const Suche_t& s) { return s.multiPvScore_; }
    // Key of the root position after a null move.
    static std::uint64_t schluesselNachNullzug(Suche_t& s) {
        Stellung_t kopie = s.spiel_.stellung;
        Knoteninfo_t neu;
        macheNullzug(kopie, s.stapel_[1].knoten, neu);
        return neu.schluessel;
    }
};

namespace {

using Zugang = SucheTestZugang_t;

std::string text(const Stellung_t& s, Zug z) {
    char puffer[8];
    return schreibeZug(s, z, puffer);
}

Zug zug(Suche_t& su, const char* t) {
    return liesZug(Zugang::stellung(su), t);
}

// The opponent's move that led to the position: the kind is that of the
// piece now standing on its destination.
Zug vorherigerZug(const Stellung_t& s, const char* t) {
    const auto feld = [](const char* f) { return ('8' - f[1]) * 8 + (f[0] - 'a'); };
    const int nach = feld(t + 2);
    return kodiere(feld(t), nach, figurAuf(s, 1 - s.amZug, nach));
}

// ---------------------------------------------------------------------------
// Move picker.

struct PickerFall_t {
    const char* name;
    const char* fen;
    const char* vorherigerZug;  // the move that led here ("" none)
    const char* tabellenZug;    // "" none
    const char* killer1;
    const char* killer2;
    std::vector<std::pair<const char*, int>> historie;  // move, number of cut-off rewards
    std::vector<const char*> erwartet;  // the first moves in picker order
};

std::vector<std::string> pickerFolge(const PickerFall_t& f) {
    Suche_t su;
    Suchgrenzen_t g;
    SuchStapel_t* st = Zugang::wurzel(su, f.fen, g);
    if (!st)
        return {"bad fen"};
    Stellung_t& s = Zugang::stellung(su);
    const Knoteninfo_t& k = Zugang::knoteninfo(su);
    if (*f.vorherigerZug)
        (st - 1)->aktuellerZug = vorherigerZug(s, f.vorherigerZug);
    st->killer1 = *f.killer1 ? zug(su, f.killer1) : 0;
    st->killer2 = *f.killer2 ? zug(su, f.killer2) : 0;
    Historie_t& h = Zugang::historie(su, s.amZug);
    for (const auto& [z, mal] : f.historie)
        for (int i = 0; i < mal; ++i)
            h.belohne(zug(su, z), 6);
    Zug liste[MaxZuege];
    st->anfang = st->cursor = liste;
    st->ende = erzeugeAlleZuege(s, k, liste);
    st->stufe = 0;
    st->historie = &h;
    st->hash = HashInfo_t{};
    st->hash.zug = *f.tabellenZug ? std::int32_t(zug(su, f.tabellenZug)) : 0;
    const std::size_t anzahl = std::size_t(st->ende - liste);
    std::vector<std::string> folge;
    for (Zug z; (z = su.naechsterZug(st)) != 0;)
        folge.push_back(text(s, z));
    if (folge.size() != anzahl)
        folge.push_back("picker gave " + std::to_string(folge.size()) + " of " + std::to_string(anzahl));
    return folge;
}

class PickerTest : public ::testing::TestWithParam<PickerFall_t> {};

TEST_P(PickerTest, GivesEveryMoveOnceInTheOrderOfTheRules) {
    const PickerFall_t& f = GetParam();
    const std::vector<std::string> folge = pickerFolge(f);
    std::string alle;
    for (const std::string& z : folge)
        alle += z + " ";
    ASSERT_GE(folge.size(), f.erwartet.size()) << alle;
    for (std::size_t i = 0; i < f.erwartet.size(); ++i)
        EXPECT_EQ(folge[i], f.erwartet[i]) << "place " << i << ": " << alle;
    // Every move exactly once.
    std::vector<std::string> sortiert = folge;
    std::sort(sortiert.begin(), sortiert.end());
    EXPECT_EQ(std::adjacent_find(sortiert.begin(), sortiert.end()), sortiert.end()) << alle;
    EXPECT_EQ(folge.back().rfind("picker gave", 0), std::string::npos) << alle;
}


INSTANTIATE_TEST_SUITE_P(
    Zugwahl, PickerTest,
    ::testing::Values(
        // Table move; captures by the capture table (pawn, knight, queen
        // take the queen, then a pawn takes a pawn); killer 1, killer 2;
        // quiet moves by history; the knight's capture of a defended pawn
        // has no capture value and comes after them.
        PickerFall_t{"TabelleSchlaegeKillerHistorie", "r3k2r/ppp2ppp/2n5/3qp3/4P3/p1N2N2/PPP2PPP/R2QKB1R w KQkq - 0 1",
                     "", "f1e2", "h2h3", "g2g4", {{"g2g3", 3}, {"b2b3", 1}},
                     {"f1e2", "e4d5", "c3d5", "d1d5", "b2a3", "h2h3", "g2g4", "g2g3", "b2b3"}},
        // Without a table move the killers still come after every capture
        // that wins material, and history decides among the quiet moves;
        // the capture of the defended pawn counts as one of them.
        PickerFall_t{"OhneTabellenzug", "r3k2r/ppp2ppp/2n5/3qp3/4P3/p1N2N2/PPP2PPP/R2QKB1R w KQkq - 0 1", "", "",
                     "b2b3", "g2g3", {{"h2h4", 3}, {"f3e5", 2}, {"f1c4", 1}},
                     {"e4d5", "c3d5", "d1d5", "b2a3", "b2b3", "g2g3", "h2h4", "f3e5", "f1c4"}},
        // The knight just took on d4: the recapture goes first, the knight
        // (recapture value 8) before the bishop (6) and the queen (3); a
        // table move that is not in the list is ignored.
        PickerFall_t{"ZurueckSchlagen", "3rk3/ppp2ppp/8/8/3n4/4BN2/PP3PPP/3Q2K1 w - - 0 1", "c6d4", "d1h5", "", "",
                     {}, {"f3d4"}},
        // A pawn recapture from the e-file (first candidate, value 9) gives
        // way to the c-pawn's (10).
        PickerFall_t{"BauerSchlaegtZurueck", "3rk3/ppp2ppp/8/8/3n4/2P1PN2/PP3PPP/3Q2K1 w - - 0 1", "c6d4", "", "", "",
                     {}, {"c3d4"}},
        // Pure pawn ending: taking the undefended pawn before the defended one.
        PickerFall_t{"BauernendspielUngedeckterBauer", "8/8/1p6/2p1p3/3P4/8/8/K6k w - - 0 1", "", "", "", "", {},
                     {"d4e5", "d4c5"}}),
    [](const ::testing::TestParamInfo<PickerFall_t>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Quiescence search.

struct RuheFall_t {
    const char* name;
    const char* fen;
    const char* schlag;     // the only capture worth making ("" none)
    int fensterUnten;       // window relative to the static evaluation ...
    int fensterOben;        // (ignored when the side to move is in check)
    long long knoten;       // expected nodes, -1: not checked
};

class RuheTest : public ::testing::TestWithParam<RuheFall_t> {};

TEST_P(RuheTest, ScoresFromStandingPatAndCaptures) {
    const RuheFall_t& f = GetParam();
    Suche_t su;
    Suchgrenzen_t g;
    SuchStapel_t* st = Zugang::wurzel(su, f.fen, g);
    ASSERT_NE(st, nullptr);
    (st - 1)->ply = 2;  // the node lies at ply 3
    const bool schach = imSchach(Zugang::stellung(su), Zugang::knoteninfo(su));
    const int statisch = schach ? 0 : Zugang::statisch(su);
    int alpha = -Matt, beta = Matt;
    if (!schach && (f.fensterUnten || f.fensterOben)) {
        alpha = statisch + f.fensterUnten;
        beta = statisch + f.fensterOben;
    }
    const int v = su.ruhesuche(alpha, beta, st, -1);
    if (schach)
        EXPECT_EQ(v, -Matt + st->ply);  // mated: no standing pat in check
    else if (*f.schlag)
        EXPECT_EQ(v, -Zugang::statischNach(su, zug(su, f.schlag)));
    else
        EXPECT_EQ(v, statisch);
    if (f.knoten >= 0) {
        EXPECT_EQ(su.knoten(), f.knoten);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ruhesuche, RuheTest,
    ::testing::Values(
        // The knight takes the undefended rook; Black has nothing to take back.
        RuheFall_t{"FreierTurm", "6k1/5ppp/8/8/r7/2N5/5PPP/6K1 w - - 0 1", "c3a4", 0, 0, 1},
        // Above beta the static evaluation stands without a move.
        RuheFall_t{"StandingPatSchneidet", "6k1/5ppp/8/8/r7/2N5/5PPP/6K1 w - - 0 1", "", -200, -100, 0},
        // The rook's capture of a pawn that a pawn defends is counted and
        // skipped, not searched.
        RuheFall_t{"GedeckterBauerWirdUebergangen", "6k1/5ppp/4p3/3p4/8/8/5PPP/3R2K1 w - - 0 1", "", 0, 0, 1},
        // In check with no evasion.
        RuheFall_t{"Matt", "3R2k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "", 0, 0, 0}),
    [](const ::testing::TestParamInfo<RuheFall_t>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// Null move. Seen through the table: the position after the null move (the
// same pieces, the other side to move) gets an entry only when the null move
// was searched.

constexpr int NullTiefe = 9;  // the null move's child is searched at depth 1

struct NullFall_t {
    const char* name;
    const char* fen;
    int betaUeberStatisch;  // beta = static evaluation + this
    bool nullzug;
};

class NullzugTest : public ::testing::TestWithParam<NullFall_t> {};

TEST_P(NullzugTest, TriedOnlyWhenTheRulesAllow) {
    const NullFall_t& f = GetParam();
    Suche_t su;
    Suchgrenzen_t g;
    SuchStapel_t* st = Zugang::wurzel(su, f.fen, g);
    ASSERT_NE(st, nullptr);
    const int statisch = Zugang::statisch(su);
    const int beta = statisch + f.betaUeberStatisch;
    const int v = su.sucheKnoten(beta - 1, beta, st, NullTiefe, 1);
    HashInfo_t info;
    const bool gesucht = su.tabelle().lies(Zugang::schluesselNachNullzug(su), 1, info);
    EXPECT_EQ(gesucht, f.nullzug);
    if (f.nullzug && gesucht) {
        int stufen = 0;
        for (int schwelle : {1500, 3500, 5500})
            stufen += statisch > schwelle;
        EXPECT_EQ(info.tiefe, NullTiefe - (2 * ((NullTiefe + 8 + 2 * stufen) / 16) + 6));
        // A null move that fails high ends the node: nothing stored for it.
        EXPECT_GE(v, beta) << "static " << statisch;
        HashInfo_t wurzel;
        EXPECT_FALSE(su.tabelle().lies(Zugang::knoteninfo(su).schluessel, 0, wurzel));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Nullzug, NullzugTest,
    ::testing::Values(
        NullFall_t{"DameMehr", "6k1/5pp1/7p/8/8/8/5PPP/3Q2K1 w - - 0 1", -1000, true},
        NullFall_t{"NichtUeberBeta", "6k1/5pp1/7p/8/8/8/5PPP/3Q2K1 w - - 0 1", 0, false},
        NullFall_t{"NurBauern", "6k1/p4pp1/7p/8/8/8/PP3PPP/6K1 w - - 0 1", -1000, false},
        NullFall_t{"EinzelnerSpringerZaehltNicht", "6k1/5pp1/7p/8/8/8/PP1N1PPP/6K1 w - - 0 1", -1000, false},
        NullFall_t{"SpringerUndLaeufer", "6k1/5pp1/7p/8/8/8/PP1N1PPP/2B3K1 w - - 0 1", -1000, true},
        NullFall_t{"GefesselterLaeufer", "4r1k1/5pp1/7p/8/8/8/PP1NBPPP/4K3 w - - 0 1", -1000, false},
        NullFall_t{"LaeuferFrei", "6kr/5pp1/7p/8/8/8/PP1NBPPP/4K3 w - - 0 1", -1000, true},
        NullFall_t{"ImSchach", "4r1k1/5pp1/7p/8/8/8/PP3PPP/3QK3 w - - 0 1", -1000, false}),
    [](const ::testing::TestParamInfo<NullFall_t>& i) { return std::string(i.param.name); });

TEST(NullzugTest, DoesNotCutAtAnOpenWindowNode) {
    const char* fen = "6k1/5pp1/7p/8/8/8/5PPP/3Q2K1 w - - 0 1";
    std::int64_t knoten[2];
    for (int pv = 0; pv <= 1; ++pv) {
        Suche_t su;
        Suchgrenzen_t g;
        SuchStapel_t* st = Zugang::wurzel(su, fen, g);
        ASSERT_NE(st, nullptr);
        const int beta = Zugang::statisch(su) - 1000;
        su.sucheKnoten(beta - 1, beta, st, NullTiefe, pv);
        knoten[pv] = su.knoten();
        HashInfo_t info;
        EXPECT_TRUE(su.tabelle().lies(Zugang::schluesselNachNullzug(su), 1, info)) << "pv distance " << pv;
        // Only the node at distance 0 goes on to its moves and stores itself.
        EXPECT_EQ(su.tabelle().lies(Zugang::knoteninfo(su).schluessel, 0, info), pv == 0) << "pv distance " << pv;
    }
    EXPECT_LT(knoten[1], knoten[0]);
}

// ---------------------------------------------------------------------------
// A quiet node that fails low and stores every child: Black has only pawns,
// so its nodes never try a null move. h2h3 is the table move, so it goes
// first. Each child's table entry shows how its move was searched.

class BauernKnoten_t : public ::testing::Test {
protected:
    void SetUp() override {
        st = Zugang::wurzel(su, "6k1/5ppp/4p3/1p1p4/8/2N5/PP3PPP/3R2K1 w - - 0 1", g);
        ASSERT_NE(st, nullptr);
        k = Zugang::knoteninfo(su);
        HashInfo_t eintrag;
        eintrag.zug = std::int32_t(zug(su, "h2h3"));
        su.tabelle().schreibe(k.schluessel, 0, eintrag);
    }

    struct Kind_t {
        bool legal = false, schach = false, gespeichert = false;
        HashInfo_t info;
    };
    // The child after `z`: legal, giving check, and its table entry.
    Kind_t kind(Zug z) {
        Kind_t c;
        Knoteninfo_t kk;
        Ruecknahme_t r;
        c.legal = macheZug(Zugang::stellung(su), k, kk, z, r);
        if (!c.legal)
            return c;
        c.schach = imSchach(Zugang::stellung(su), kk);
        c.gespeichert = su.tabelle().lies(kk.schluessel, 1, c.info);
        nimmZurueck(r);
        return c;
    }

    Suche_t su;
    Suchgrenzen_t g;
    SuchStapel_t* st = nullptr;
    Knoteninfo_t k;
};

// Late-move reductions: the depth of each child's entry shows whether the
// move was reduced. Deep enough that no child, reduced or not, is near
// enough to the leaves to return its static evaluation without storing.
class ReduktionTest : public BauernKnoten_t {};

TEST_F(ReduktionTest, LaterQuietMovesAreSearchedShallower) {
    constexpr int Tiefe = 24;
    const Stellung_t& s = Zugang::stellung(su);
    // The killers are never reduced.
    st->killer1 = zug(su, "a2a3");
    st->killer2 = zug(su, "g2g3");
    const int alpha = Zugang::statisch(su) + 20000;
    const int v = su.sucheKnoten(alpha, alpha + 1, st, Tiefe, 1);
    EXPECT_LE(v, alpha);

    struct Erwartung_t {
        const char* zug;
        int tiefe;
    };
    // Every child lacks a table move, so it searches (and stores) a ply
    // less than it was given.
    constexpr int Voll = Tiefe - 2 - 2;
    const Erwartung_t voll[] = {
        {"h2h3", Voll}, {"a2a3", Voll}, {"g2g3", Voll},
        {"c3b5", Voll},  // a capture onto a square the opponent does not attack
    };
    for (const Erwartung_t& e : voll) {
        const Kind_t c = kind(zug(su, e.zug));
        ASSERT_TRUE(c.legal) << e.zug;
        ASSERT_TRUE(c.gespeichert) << e.zug;
        EXPECT_EQ(c.info.tiefe, e.tiefe) << e.zug;
    }
    // Every other move that neither checks nor captures a piece worth more
    // than the mover, nor pushes a pawn to the seventh rank, is reduced, by
    // one ply for the first few moves and up to three and a half plies
    // later: among them the two captures of the defended pawn on d5.
    Zug liste[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, liste);
    int reduziert = 0;
    for (Zug* p = liste; p < ende; ++p) {
        const std::string t = text(s, *p);
        bool ausgenommen = false;
        for (const Erwartung_t& e : voll)
            ausgenommen |= t == e.zug;
        if (ausgenommen)
            continue;
        const Kind_t c = kind(*p);
        if (!c.legal || c.schach)
            continue;
        ASSERT_TRUE(c.gespeichert) << t;
        EXPECT_LE(c.info.tiefe, Voll - 2) << t;
        EXPECT_GE(c.info.tiefe, Voll - 7) << t;
        ++reduziert;
    }
    EXPECT_GE(reduziert, 15);
}

// The window of each move. At an open-window node whose first move fails low
// only that move keeps the open window (its child stores PV distance 0);
// every later move gets the null window (alpha, alpha + 1) and stores PV
// distance 1. A loop that kept beta until alpha rose searched them all open,
// and in check-heavy endings such trees grew without bound.
class FensterTest : public BauernKnoten_t {};

TEST_F(FensterTest, MovesAfterAFirstFailLowGetANullWindow) {
    const Stellung_t& s = Zugang::stellung(su);
    const int alpha = Zugang::statisch(su) + 20000;
    // Deep enough that every child, reduced or not, stores its entry.
    EXPECT_LE(su.sucheKnoten(alpha, alpha + 40000, st, 24, 0), alpha);

    Zug liste[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, liste);
    int spaeter = 0;
    for (Zug* p = liste; p < ende; ++p) {
        const std::string t = text(s, *p);
        const Kind_t c = kind(*p);
        if (!c.legal)
            continue;
        ASSERT_TRUE(c.gespeichert) << t;
        EXPECT_EQ(c.info.pvAbstand, t == "h2h3" ? 0 : 1) << t;
        spaeter += t != "h2h3";
    }
    EXPECT_GE(spaeter, 20);
}

// ---------------------------------------------------------------------------
// Futility pruning. A quiet position with no capture and no check: at
// depth 1 a move is pruned when the static evaluation lies more than 1000
// below alpha, at depth 2 and 3 more than 1400, then 600 more per ply up to
// 3800 at depth 10; from depth 11 on never. (A node without a table move
// from depth 8 on searches a ply less, so depth 13 is the first that never
// prunes here.)
// Pruned moves count as made: the node leaves its loop with moves searched,
// returns the static evaluation and stores it as an upper bound.

struct FutilityFall_t {
    int tiefe;
    int alphaUeberStatisch;
    bool beschnitten;
};

class FutilityTest : public ::testing::TestWithParam<FutilityFall_t> {};

TEST_P(FutilityTest, PrunesQuietMovesFarBelowAlpha) {
    const FutilityFall_t& f = GetParam();
    const char* fen = "6k1/pp3ppp/8/8/8/8/PP3PPP/1N4K1 w - - 0 1";
    Suche_t su;
    Suchgrenzen_t g;
    SuchStapel_t* st = Zugang::wurzel(su, fen, g);
    ASSERT_NE(st, nullptr);
    const int statisch = Zugang::statisch(su);
    ASSERT_NE(statisch, 0);
    const int legal = zaehleLegaleZuege(Zugang::stellung(su), Zugang::knoteninfo(su));
    const int alpha = statisch + f.alphaUeberStatisch;
    const int v = su.sucheKnoten(alpha, alpha + 1, st, f.tiefe, 1);
    HashInfo_t info;
    ASSERT_TRUE(su.tabelle().lies(Zugang::knoteninfo(su).schluessel, 0, info));
    if (f.beschnitten) {
        EXPECT_EQ(v, statisch);
        EXPECT_EQ(su.knoten(), legal);  // each move made and counted, none searched
        EXPECT_EQ(info.wert, statisch);
        EXPECT_EQ(info.grenze, HashOben);
        EXPECT_EQ(info.tiefe, f.tiefe);
        EXPECT_EQ(info.zug, 0);
    } else {
        // Every move searched: the best of them is stored. (Its children,
        // far above their beta, return their static evaluation at once.)
        EXPECT_GE(su.knoten(), legal);
        EXPECT_NE(info.zug, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Futility, FutilityTest,
                         ::testing::Values(FutilityFall_t{1, 1001, true}, FutilityFall_t{1, 1000, false},
                                           FutilityFall_t{3, 1401, true}, FutilityFall_t{2, 1401, true},
                                           FutilityFall_t{2, 1400, false}, FutilityFall_t{3, 1400, false},
                                           FutilityFall_t{7, 2601, true}, FutilityFall_t{7, 2600, false},
                                           FutilityFall_t{13, 50000, false}));

// ---------------------------------------------------------------------------
// Static-evaluation pruning: a node off the principal variation, not in
// check, within seven plies (14 half-plies) of the leaves, whose static
// evaluation lies at least 400 per half-ply of depth above beta, returns it
// without making a move. Pawns only, so no null move interferes.

struct StatikFall_t {
    const char* name;
    const char* fen;
    int tiefe;
    int pvAbstand;
    int statischUeberBeta;
    bool beschnitten;
};

class StatikTest : public ::testing::TestWithParam<StatikFall_t> {};

TEST_P(StatikTest, ReturnsTheStaticEvaluationFarAboveBeta) {
    const StatikFall_t& f = GetParam();
    Suche_t su;
    Suchgrenzen_t g;
    SuchStapel_t* st = Zugang::wurzel(su, f.fen, g);
    ASSERT_NE(st, nullptr);
    const int statisch = Zugang::statisch(su);
    const int beta = statisch - f.statischUeberBeta;
    const int v = su.sucheKnoten(beta - 1, beta, st, f.tiefe, f.pvAbstand);
    if (f.beschnitten) {
        EXPECT_EQ(v, statisch);
        EXPECT_EQ(su.knoten(), 0);
    } else {
        EXPECT_GT(su.knoten(), 0);
    }
}

constexpr const char* Bauernplus = "6k1/5ppp/8/8/8/8/PPP2PPP/6K1 w - - 0 1";
constexpr const char* BauernImSchach = "6k1/5ppp/8/8/8/8/PPPp1PPP/4K3 w - - 0 1";

INSTANTIATE_TEST_SUITE_P(
    Statik, StatikTest,
    ::testing::Values(StatikFall_t{"Tiefe1", Bauernplus, 1, 1, 400, true},
                      StatikFall_t{"Tiefe1KnappDarunter", Bauernplus, 1, 1, 399, false},
                      StatikFall_t{"Tiefe14", Bauernplus, 14, 1, 5600, true},
                      StatikFall_t{"Tiefe14KnappDarunter", Bauernplus, 14, 1, 5599, false},
                      StatikFall_t{"Tiefe15", Bauernplus, 15, 1, 100000, false},
                      StatikFall_t{"PvKnoten", Bauernplus, 1, 0, 100000, false},
                      StatikFall_t{"ImSchach", BauernImSchach, 1, 1, 100000, false}),
    [](const ::testing::TestParamInfo<StatikFall_t>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------------------
// History table: any run of rewards and penalties at any depth keeps every
// entry within its bounds, and the order follows the recent results: a
// move rewarded after it was punished overtakes one punished after it was
// rewarded.

TEST(HistorieTest, StaysWithinBoundsAndFollowsRecentResults) {
    Historie_t h;
    const Zug zuege[5] = {kodiere(52, 36, ArtBauer), kodiere(62, 45, ArtSpringer), kodiere(61, 34, ArtLaeufer),
                          kodiere(59, 27, ArtDame), kodiere(60, 61, ArtKoenig)};
    std::uint64_t x = 1;
    for (int i = 0; i < 20000; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const int tiefe = int((x >> 33) % 200);
        const Zug z = zuege[(x >> 40) % 5];
        if ((x >> 50) & 1)
            h.belohne(z, tiefe);
        else
            h.bestrafe(z, tiefe);
        for (Zug y : zuege) {
            ASSERT_LE(std::abs(h.wert(y)), HistorieGrenze) << i;
            ASSERT_LE(h.rang(y), 0x200u) << i;
        }
    }
    const Zug a = zuege[0], b = zuege[1];
    for (int i = 0; i < 50; ++i) {
        h.belohne(b, 20);
        h.bestrafe(a, 20);
    }
    EXPECT_LT(h.rang(a), h.rang(b));
    for (int i = 0; i < 50; ++i) {
        h.belohne(a, 8);
        h.bestrafe(b, 8);
    }
    EXPECT_GT(h.rang(a), h.rang(b));
}

// ---------------------------------------------------------------------------
// MultiPV margin: "MultiPV_Score" is in centipawns. With MultiPV 2 every
// move within the margin of the best becomes exact as well, the others not.
// Material sets the four root moves far apart: the rook takes the knight
// with check (about +6 pawns), the knight takes the queen (+3.5), the bishop
// the rook (-2), or the king steps aside (-10).

TEST(MultiPvScoreTest, MarginInCentipawns) {
    SuchUmgebung_t u;
    u.befehl("setoption name MultiPV value 2");
    u.befehl("setoption name MultiPV_Score value 1000");
    u.befehl("position fen 5r1k/1q6/3B4/2N5/6Rn/8/8/K7 w - - 0 1");
    Suchparameter_t p;
    p.tiefe = 4;
    u.suche(p, 0, "g4h4 c5b7 d6f8 a1a2");
    EXPECT_EQ(SucheTestZugang_t::multiPvScore(u.sucher()), 10000);
    const std::vector<Wurzelzug_t>& liste = u.sucher().wurzelListe();
    ASSERT_EQ(liste.size(), 4u);
    const Stellung_t& s = u.partie().stellung;
    std::string alle;
    int innen = 0, aussen = 0;
    for (const Wurzelzug_t& w : liste) {
        const std::string t = text(s, w.zug);
        alle += t + " " + std::to_string(w.wert) + (w.grenze == HashExakt ? " exact; " : "; ");
        if (t == "d6f8")
            innen = w.wert;
        if (t == "a1a2")
            aussen = w.wert;
    }
    for (const Wurzelzug_t& w : liste)
        EXPECT_EQ(w.grenze == HashExakt, text(s, w.zug) != "a1a2") << alle;
    // The bishop's move lies well inside the margin; the king's move, an
    // upper bound, at most at its edge.
    const int grenze = liste[0].wert - 10000;
    EXPECT_GT(innen, grenze + 1000) << alle;
    EXPECT_LE(aussen, grenze) << alle;
}

}  // namespace
