// The searcher in this process, in node-count mode: mates, mated and
// stalemated roots, draws in the tree, limits, MultiPV and the time log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "board/partie.h"
#include "tests/search/such_hilfe.h"
#include "timenet/zeitnetz.h"

namespace {

// Independent oracle: can the side to move mate within n moves? Plain
// full-width minimax over legal moves.
bool mattIn(Stellung_t& s, const Knoteninfo_t& k, int n);

bool alleVerlieren(Stellung_t& s, const Knoteninfo_t& k, int n) {
    // Side to move (the defender) is mated now or loses within n further moves.
    Zug liste[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, liste);
    bool legal = false;
    for (Zug* p = liste; p < ende; ++p) {
        Knoteninfo_t kk;
        Ruecknahme_t r;
        if (!macheZug(s, k, kk, *p, r))
            continue;
        legal = true;
        const bool verloren = n > 0 && mattIn(s, kk, n);
        nimmZurueck(r);
        if (!verloren)
            return false;
    }
    return legal ? true : imSchach(s, k);
}

bool mattIn(Stellung_t& s, const Knoteninfo_t& k, int n) {
    Zug liste[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, liste);
    for (Zug* p = liste; p < ende; ++p) {
        Knoteninfo_t kk;
        Ruecknahme_t r;
        if (!macheZug(s, k, kk, *p, r))
            continue;
        const bool ok = alleVerlieren(s, kk, n - 1);
        nimmZurueck(r);
        if (ok)
            return true;
    }
    return false;
}

// Plays the PV of an "info ... pv ..." line from the FEN; true when the
// final position is checkmate.
bool pvSetztMatt(const std::string& fen, const std::string& zeile) {
    Partie_t p;
    Knoteninfo_t k;
    if (!setzePartie(p, k, fen.c_str()))
        return false;
    const std::size_t pos = zeile.find(" pv ");
    if (pos == std::string::npos)
        return false;
    std::istringstream ein(zeile.substr(pos + 4));
    std::string text;
    while (ein >> text) {
        const Zug z = liesZug(p.stellung, text.c_str());
        Knoteninfo_t neu;
        if (!z || !istPseudolegal(p.stellung, k, z) || !partieZug(p, z, k, neu))
            return false;
        k = neu;
    }
    int ergebnis = 0;
    return partieEnde(p.stellung, k, ergebnis) && imSchach(p.stellung, k);
}

struct MattFall_t {
    const char* fen;
    int zuege;
};

class MattTest : public ::testing::TestWithParam<MattFall_t> {};

TEST_P(MattTest, ReportsMateInNWithAMatingPv) {
    const MattFall_t fall = GetParam();
    {
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, fall.fen));
        EXPECT_TRUE(mattIn(p.stellung, k, fall.zuege)) << "oracle: no mate in " << fall.zuege;
        if (fall.zuege > 1) {
            EXPECT_FALSE(mattIn(p.stellung, k, fall.zuege - 1)) << "oracle: a shorter mate exists";
        }
    }
    SuchUmgebung_t u;
    u.befehl(std::string("position fen ") + fall.fen);
    const auto start = std::chrono::steady_clock::now();
    const Suchlauf_t lauf = u.sucheTiefe(2 * fall.zuege + 6);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    std::printf("mate in %d: %lld nodes, %lld ms\n", fall.zuege, static_cast<long long>(lauf.knoten),
                static_cast<long long>(ms));
    const std::vector<std::string> pv = lauf.mit("info depth");
    std::string letzte;
    for (const std::string& z : pv)
        if (z.find(" pv ") != std::string::npos)
            letzte = z;
    ASSERT_FALSE(letzte.empty());
    EXPECT_NE(letzte.find("score mate " + std::to_string(fall.zuege) + " "), std::string::npos) << letzte;
    EXPECT_TRUE(pvSetztMatt(fall.fen, letzte)) << letzte;
    const std::string bm = lauf.bestmove();
    EXPECT_EQ(bm.substr(9, 4), letzte.substr(letzte.find(" pv ") + 4, 4));
    // The search stops once the iteration number passes the mate's plies + 2.
    for (const std::string& z : pv)
        EXPECT_LE(zahlIn(z, "depth"), 2 * fall.zuege - 1 + 3) << z;
}

INSTANTIATE_TEST_SUITE_P(Matt, MattTest,
                         ::testing::Values(MattFall_t{"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
                                           MattFall_t{"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 2},
                                           MattFall_t{"8/6k1/8/8/8/8/1R6/R5K1 w - - 0 1", 3},
                                           MattFall_t{"6k1/8/8/8/8/8/8/RR4K1 w - - 0 1", 2},
                                           // Composed mates with a quiet key: the move-count
                                           // pruning once hid the shortest mate behind a longer one.
                                           MattFall_t{"8/8/8/8/1BB5/NN6/krQ5/7K w - - 0 1", 2},
                                           MattFall_t{"8/7p/b1NNpk2/r7/7p/2n2B2/8/5QRK w - - 0 1", 2},
                                           MattFall_t{"5b2/1p2p1p1/1Q1pR1P1/6P1/k2p1K1p/1p1N3P/r1n3P1/nN1B4 w - - 0 1", 2}));

TEST(WurzelTest, MatedAndStalematedRootsAnswerMoveZero) {
    for (const char* fen : {"r1bqkbnr/pppp1Qpp/2n5/4p3/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 0 4",
                            "k7/2Q5/8/8/8/8/8/7K b - - 0 1"}) {
        SuchUmgebung_t u;
        u.befehl(std::string("position fen ") + fen);
        const Suchlauf_t lauf = u.sucheTiefe(5);
        EXPECT_EQ(lauf.bestmove(), "bestmove 0000") << fen;
        EXPECT_EQ(lauf.knoten, 0);
    }
}

TEST(WurzelTest, SingleLegalMoveEndsAfterIterationZero) {
    SuchUmgebung_t u;
    u.befehl("position fen k7/2Q5/8/7p/8/8/8/7K b - - 0 1");
    Suchparameter_t p;
    p.eigeneZeit = 100000;
    const Suchlauf_t lauf = u.suche(p, SucheFlagDebug);
    EXPECT_EQ(lauf.bestmove(), "bestmove h5h4");
    for (const std::string& z : lauf.mit("info depth"))
        EXPECT_EQ(zahlIn(z, "depth"), 1) << z;
    // A given root list keeps the search going.
    const Suchlauf_t gegeben = u.suche(p, SucheFlagDebug, "h5h4");
    bool tiefer = false;
    for (const std::string& z : gegeben.mit("info depth"))
        tiefer |= zahlIn(z, "depth") > 1;
    EXPECT_TRUE(tiefer);
}

TEST(GrenzenTest, DepthFiveEndsWithIterationDepthFive) {
    SuchUmgebung_t u;
    u.befehl("position startpos");
    const Suchlauf_t lauf = u.sucheTiefe(5, SucheFlagDebug);
    long long hoechste = 0;
    for (const std::string& z : lauf.mit("info depth"))
        hoechste = std::max(hoechste, zahlIn(z, "depth"));
    EXPECT_EQ(hoechste, 5);
    // The statistics line of the last iteration carries the final node count.
    const std::vector<std::string> statistik = lauf.mit("info depth 5 seldepth");
    ASSERT_FALSE(statistik.empty());
    EXPECT_EQ(zahlIn(statistik.back(), "nodes"), lauf.knoten);
}

TEST(GrenzenTest, NodesAndMovetimeEndInNodeCountMode) {
    SuchUmgebung_t u;
    u.befehl("position fen r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10");
    Suchparameter_t knoten;
    knoten.knoten = 20000;
    const Suchlauf_t a = u.suche(knoten);
    EXPECT_FALSE(a.bestmove().empty());
    EXPECT_GE(a.knoten, 20000 / 50);
    EXPECT_LT(a.knoten, 10 * 20000 + 10);
    Suchparameter_t zeit;
    zeit.movetime = 5000;  // nodes stand in for ms
    const Suchlauf_t b = u.suche(zeit);
    EXPECT_FALSE(b.bestmove().empty());
    // The limit is tested at the node search's nodes: the quiescence search
    // already entered below the last of them finishes its count.
    EXPECT_LE(b.knoten, 5000 + 500);
    EXPECT_GE(b.knoten, 5000);
}

TEST(GrenzenTest, SearchmovesRestrictTheRoot) {
    SuchUmgebung_t u;
    u.befehl("position startpos");
    Suchparameter_t p;
    p.tiefe = 4;
    EXPECT_EQ(u.suche(p, 0, "a2a3").bestmove().substr(0, 13), "bestmove a2a3");
}

TEST(RemisTest, GameHistoryRepetitionScoresZeroInTheTree) {
    // Black is a queen up; only Nf3, back to a position of the game, saves White.
    const std::string fen = "7k/8/8/q7/8/8/7P/6NK w - - 0 1";
    SuchUmgebung_t u;
    u.befehl("position fen " + fen + " moves g1f3 h8g8 f3g1 g8h8");
    const Suchlauf_t lauf = u.sucheTiefe(6);
    EXPECT_EQ(lauf.bestmove().substr(0, 13), "bestmove g1f3");
    const std::vector<std::string> pv = lauf.mit("info depth");
    ASSERT_FALSE(pv.empty());
    EXPECT_NE(pv.back().find("score cp 0 "), std::string::npos) << pv.back();

    SuchUmgebung_t ohne;
    ohne.befehl("position fen " + fen);
    const std::vector<std::string> pvOhne = ohne.sucheTiefe(6).mit("info depth");
    ASSERT_FALSE(pvOhne.empty());
    EXPECT_LT(zahlIn(pvOhne.back(), "cp", 0), -500) << pvOhne.back();
}

TEST(RemisTest, InsufficientMaterialScoresZero) {
    SuchUmgebung_t u;
    u.befehl("position fen 8/8/4k3/8/8/3NK3/8/8 w - - 0 1");
    const Suchlauf_t lauf = u.sucheTiefe(6, SucheFlagDebug);
    for (const std::string& z : lauf.mit("info depth")) {
        if (z.find(" score ") != std::string::npos) {
            EXPECT_NE(z.find("score cp 0 "), std::string::npos) << z;
        }
    }
}

TEST(RemisTest, PerpetualCheckScoresZero) {
    // Two rooks down and mated next move, White checks forever. The game has
    // no history: the repetition tests inside the tree (node search path, and
    // the quiescence search's in-check test) must find the draw.
    SuchUmgebung_t u;
    u.befehl("position fen 7k/5p1p/8/6Q1/8/7K/r7/r7 w - - 0 1");
    const Suchlauf_t lauf = u.sucheTiefe(10);
    // The lines with a score: a slow build adds iteration statistics.
    std::vector<std::string> pv;
    for (const std::string& z : lauf.mit("info depth"))
        if (z.find(" score ") != std::string::npos)
            pv.push_back(z);
    ASSERT_FALSE(pv.empty());
    EXPECT_NE(pv.back().find("score cp 0 "), std::string::npos) << pv.back();
    const std::string bm = lauf.bestmove().substr(0, 13);
    EXPECT_TRUE(bm == "bestmove g5f6" || bm == "bestmove g5d8") << bm;
}

TEST(MultiPvTest, ThreeLinesFromIterationFourOn) {
    SuchUmgebung_t u;
    u.befehl("setoption name MultiPV value 3");
    u.befehl("position startpos");
    const Suchlauf_t lauf = u.sucheTiefe(6);
    const std::vector<std::string> zeilen = lauf.mit("info multipv");
    ASSERT_FALSE(zeilen.empty());
    for (const std::string& z : zeilen)
        EXPECT_GE(zahlIn(z, "depth"), 5) << z;
    for (int nummer = 1; nummer <= 3; ++nummer) {
        bool da = false;
        for (const std::string& z : zeilen)
            da |= z.rfind("info multipv " + std::to_string(nummer) + " depth 6 ", 0) == 0;
        EXPECT_TRUE(da) << "line " << nummer;
    }
    for (const std::string& z : zeilen)
        EXPECT_LE(zahlIn(z, "multipv"), 3);
}

// Best move and node count after each iteration n (printed as depth n + 1)
// of a search run with debug output.
void iterationen(const Suchlauf_t& lauf, std::vector<std::string>& bester, std::vector<long long>& knoten) {
    for (const std::string& z : lauf.mit("info depth")) {
        const long long n = zahlIn(z, "depth") - 1;
        if (n < 0 || n >= static_cast<long long>(bester.size()))
            continue;
        const std::size_t pv = z.find(" pv ");
        if (pv != std::string::npos)
            bester[std::size_t(n)] = z.substr(pv + 4, z.find(' ', pv + 4) - pv - 4);
        else
            knoten[std::size_t(n)] = zahlIn(z, "nodes");
    }
}

int zeilenIn(const std::string& name) {
    std::ifstream ein(name);
    int anzahl = 0;
    for (std::string zeile; std::getline(ein, zeile);)
        ++anzahl;
    return anzahl;
}

// The time log keeps the three most recent completed lines: a line holds the
// features of an iteration after which the search had more than 29999 nodes,
// completed at the next iteration by the network output in force and whether
// the best move changed then.
TEST(ZeitlogTest, KeepsTheLastThreeCompletedLines) {
    const std::string ordner = neuerTestOrdner("zeitlog");
    const std::string name = ordner + "/log_" + std::to_string(getpid()) + ".txt";
    // The best move changes in several late iterations here.
    const std::string fen = "r1b2rk1/2q1bppp/p2ppn2/1p6/3NP3/1BN1B3/PPP1QPPP/R4RK1 w - - 0 12";
    SuchUmgebung_t u;
    u.befehl("setoption name TimeLogfile value " + ordner + "/log_%p.txt");
    u.befehl("position fen " + fen);

    // Eleven iterations: lines are pending after iterations 2 to 9 that pass
    // 29999 nodes and are completed one iteration later; the last three stay.
    constexpr std::size_t Iterationen = 11;
    const Suchlauf_t lauf = u.sucheTiefe(int(Iterationen), SucheFlagDebug);
    EXPECT_EQ(std::string(u.optionen().text(OptTimeLogfile)), name);
    std::vector<std::string> bester(Iterationen);
    std::vector<long long> knoten(Iterationen, -1);
    iterationen(lauf, bester, knoten);
    std::vector<std::size_t> offen;
    for (std::size_t n = 2; n + 2 <= Iterationen; ++n)
        if (knoten[n] > 29999)
            offen.push_back(n);
    ASSERT_GE(offen.size(), 4u) << "the test wants one completed line to drop out";
    std::vector<int> geaendert(Iterationen, 0);
    for (std::size_t n = 2; n < Iterationen; ++n)
        geaendert[n] = bester[n] != bester[n - 1];

    std::vector<std::vector<double>> zeilen;
    {
        std::ifstream ein(name);
        ASSERT_TRUE(ein.good());
        for (std::string zeile; std::getline(ein, zeile);) {
            std::istringstream felder(zeile);
            std::vector<double> werte;
            for (double x; felder >> x;)
                werte.push_back(x);
            EXPECT_EQ(werte.size(), 18u) << zeile;
            werte.resize(18);
            zeilen.push_back(werte);
        }
    }
    ASSERT_EQ(zeilen.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t n = offen[offen.size() - 3 + i];
        EXPECT_EQ(zeilen[i][0], geaendert[n]) << "line " << i;
        EXPECT_EQ(zeilen[i][1], geaendert[n - 1]) << "line " << i;
        EXPECT_EQ(zeilen[i][2], geaendert[n - 2]) << "line " << i;
        // Previous iteration's nodes / (this and the previous one's): tells
        // the iterations apart even when the best move never changes.
        const double vorher = double(knoten[n - 1] - knoten[n - 2]);
        EXPECT_NEAR(zeilen[i][11], vorher / (double(knoten[n] - knoten[n - 1]) + vorher), 1e-4) << "line " << i;
        // The stored network's output on the line's features, to six digits.
        double merkmale[ZeitEingaben];
        std::copy(zeilen[i].begin(), zeilen[i].begin() + ZeitEingaben, merkmale);
        const double ausgabe = Zeitnetz_t().faktor(merkmale);
        EXPECT_NEAR(zeilen[i][16], ausgabe, 1e-5 * std::abs(ausgabe) + 1e-12) << "line " << i;
        EXPECT_EQ(zeilen[i][17], geaendert[n + 1]) << "line " << i;
    }

    // A search whose iterations stay at or below 29999 nodes appends nothing,
    // even where the network was asked (more than 5000 nodes): the first of
    // these positions with two such iterations in a row, searched that deep.
    const char* kandidaten[] = {fen.c_str(), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
                                "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                                "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"};
    std::string kurzFen;
    int kurzTiefe = 0;
    for (const char* kandidat : kandidaten) {
        SuchUmgebung_t probe;
        probe.befehl(std::string("position fen ") + kandidat);
        std::vector<std::string> b(12);
        std::vector<long long> n(12, -1);
        iterationen(probe.sucheTiefe(12, SucheFlagDebug), b, n);
        for (std::size_t d = 1; d < 12 && !kurzTiefe; ++d)
            if (n[d - 1] > 5000 && n[d] > 0 && n[d] <= 29999) {
                kurzFen = kandidat;
                kurzTiefe = int(d) + 1;
            }
        if (kurzTiefe)
            break;
    }
    ASSERT_GT(kurzTiefe, 0) << "no position with two iterations between 5000 and 29999 nodes";
    SuchUmgebung_t neu;
    neu.befehl("setoption name TimeLogfile value " + name);
    neu.befehl("position fen " + kurzFen);
    neu.sucheTiefe(kurzTiefe, SucheFlagDebug);
    EXPECT_EQ(zeilenIn(name), 3);
}

}  // namespace
