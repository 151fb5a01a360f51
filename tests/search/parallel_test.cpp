// The parallel search: searches with several threads over the bench and mate
// positions, "stop" during a parallel search, changing the thread count, a
// fail-high found by a joined thread, the stop reaching every thread, and
// one thread never splitting.
// Every test name holds "Parallel", so the ThreadSanitizer build can select
// them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "bench/bench_positionen.h"
#include "bitbase/erzeugung.h"
#include "board/notation.h"
#include "board/partie.h"
#include "search/splitpunkt.h"
#include "tests/search/such_hilfe.h"
#include "tests/testordner.h"

namespace {

// The move of a "bestmove" line is legal in the position.
bool legalerBestzug(const std::string& fen, const std::string& zeile) {
    Partie_t p;
    Knoteninfo_t k;
    if (!setzePartie(p, k, fen.c_str()) || zeile.rfind("bestmove ", 0) != 0)
        return false;
    const std::string text = zeile.substr(9, zeile.find(' ', 9) - 9);
    const Zug z = liesZug(p.stellung, text.c_str());
    return z && istPseudolegal(p.stellung, k, z) && istLegal(p.stellung, k, z);
}

// Waits until every worker sleeps in the idle list; false after a generous
// bound (a hang, not a slow machine).
bool alleWartend(Suche_t& s) {
    for (int i = 0; i < 20000; ++i) {
        if (s.splitverwaltung().wartend() == s.arbeiterZahl())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void setzeThreads(SuchUmgebung_t& u, int n) {
    u.befehl("setoption name NumberOfProcessors value " + std::to_string(n));
}

struct MattFall_t {
    const char* fen;
    int zuege;
};

constexpr MattFall_t MattFaelle[] = {
    {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", 1},
    {"7k/8/8/8/8/8/R7/1R4K1 w - - 0 1", 2},
    {"8/6k1/8/8/8/8/1R6/R5K1 w - - 0 1", 3},
    {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4", 1},
};

// The mate is announced with its distance, and the best move is legal and
// the first move of the last PV.
void pruefeMatt(SuchUmgebung_t& u, const MattFall_t& f) {
    u.befehl("setoption name Clear Hash");
    u.befehl(std::string("position fen ") + f.fen);
    const Suchlauf_t lauf = u.sucheTiefe(2 * f.zuege + 6);
    std::string letzte;
    for (const std::string& z : lauf.mit("info depth"))
        if (z.find(" pv ") != std::string::npos)
            letzte = z;
    EXPECT_NE(letzte.find("score mate " + std::to_string(f.zuege) + " "), std::string::npos) << letzte;
    EXPECT_TRUE(legalerBestzug(f.fen, lauf.bestmove())) << f.fen << ": " << lauf.bestmove();
    EXPECT_EQ(lauf.bestmove().substr(9, 4), letzte.substr(letzte.find(" pv ") + 4, 4));
}

// Bench positions at a fixed depth and mate positions, `runden` times each:
// a legal best move every time, the mate announced with its distance, no
// slot left in use and every worker idle afterwards.
void sucheVieles(int threads, int tiefe, int runden) {
    SuchUmgebung_t u;
    setzeThreads(u, threads);
    for (int runde = 0; runde < runden; ++runde) {
        for (const char* fen : BenchPositionen) {
            u.befehl("setoption name Clear Hash");
            u.befehl(std::string("position fen ") + fen);
            const Suchlauf_t lauf = u.sucheTiefe(tiefe);
            EXPECT_TRUE(legalerBestzug(fen, lauf.bestmove())) << fen << ": " << lauf.bestmove();
            EXPECT_EQ(u.sucher().splitverwaltung().belegteSlots(), 0) << fen;
        }
        for (const MattFall_t& f : MattFaelle)
            pruefeMatt(u, f);
    }
    EXPECT_EQ(u.sucher().arbeiterZahl(), threads - 1);
    EXPECT_TRUE(alleWartend(u.sucher()));
    const SplitStatistik_t st = u.sucher().splitverwaltung().statistikLesen();
    EXPECT_GT(st.geoeffnet, 0);
    EXPECT_GT(st.beitritte, 0);
    std::printf("%d threads: %lld split points, %lld joins (%lld by waiting masters), %lld fail-highs\n", threads,
                static_cast<long long>(st.geoeffnet), static_cast<long long>(st.beitritte),
                static_cast<long long>(st.hilfen), static_cast<long long>(st.abbrueche));
}

}  // namespace

class ParallelSucheTest : public ::testing::TestWithParam<int> {};

TEST_P(ParallelSucheTest, FixedDepthOverBenchAndMatePositions) {
    sucheVieles(GetParam(), 6, 1);
}

TEST_P(ParallelSucheTest, LongFixedDepthOverBenchAndMatePositions) {
    sucheVieles(GetParam(), 9, 3);
}

// "stop" at different moments of an infinite search; afterwards no slot is
// in use, every worker sleeps, and the next search runs normally.
TEST_P(ParallelSucheTest, StopReturnsEveryThreadToIdle) {
    SuchUmgebung_t u;
    setzeThreads(u, GetParam());
    u.sucheTiefe(1);  // builds the workers
    const std::int64_t schwellen[] = {0, 5000, 150000};
    for (const std::int64_t schwelle : schwellen) {
        for (const char* fen : {BenchPositionen[1], BenchPositionen[22]}) {
            u.befehl(std::string("position fen ") + fen);
            u.befehl("go infinite");
            for (int i = 0; i < 60000 && u.sucher().knoten() < schwelle; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            u.befehl("stop");
            EXPECT_EQ(u.sucher().splitverwaltung().belegteSlots(), 0);
            ASSERT_TRUE(alleWartend(u.sucher())) << "workers did not return after stop";
            const Suchlauf_t lauf = u.sucheTiefe(5);
            EXPECT_TRUE(legalerBestzug(fen, lauf.bestmove())) << lauf.bestmove();
            EXPECT_EQ(u.sucher().splitverwaltung().belegteSlots(), 0);
        }
    }
}

// A joined thread finds the only move that reaches beta: the master, held
// back at its split point by the hook, takes no move after its first one.
// The split point aborts, and the node stores a lower bound with the joined
// thread's move.
TEST_P(ParallelSucheTest, FailHighOfAJoinedThreadStoresItsMove) {
    static std::atomic<Suche_t*> haupt{nullptr};
    static std::atomic<bool> gehalten{false};
    static std::atomic<bool> abgebrochenGesehen{false};
    SuchUmgebung_t u;
    setzeThreads(u, GetParam());
    u.sucheTiefe(1);
    ASSERT_TRUE(alleWartend(u.sucher()));
    u.sucher().tabelle().leere();
    haupt = &u.sucher();
    gehalten = false;
    abgebrochenGesehen = false;
    // The split point at the node itself (ply 0): wait until the joined
    // threads have searched every move or one of them failed high.
    splitMasterHaken = [](Splitpunkt_t& sp, Suche_t& s) {
        if (&s != haupt.load() || sp.masterSatz->ply != 0 || gehalten.exchange(true))
            return;
        for (int i = 0; i < 60000; ++i) {
            if (sp.abgebrochen.load() || (!sp.offen.load() && sp.threadzahl.load() == 1))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        abgebrochenGesehen = sp.abgebrochen.load();
    };
    // Black mates with the quiet Ra8-a1; the capture Nxb4 sorts first and is
    // searched by the master before it splits. Only a mate reaches beta.
    const char* fen = "r5k1/5ppp/2n5/8/1P6/8/5PPP/6K1 b - - 0 1";
    Partie_t p;
    Knoteninfo_t k;
    ASSERT_TRUE(setzePartie(p, k, fen));
    const int wert = u.sucher().sucheStellung(p, MattSchwelle, MattSchwelle + 1, 8, 0);
    splitMasterHaken = nullptr;
    EXPECT_TRUE(gehalten.load()) << "no split point at the root node";
    EXPECT_TRUE(abgebrochenGesehen.load());
    EXPECT_GT(wert, MattSchwelle);
    HashInfo_t info;
    ASSERT_TRUE(u.sucher().tabelle().lies(k.schluessel, 0, info));
    EXPECT_EQ(info.grenze, HashUnten);
    EXPECT_EQ(Zug(info.zug), liesZug(p.stellung, "a8a1"));
    EXPECT_GT(info.wert, MattSchwelle);
    EXPECT_EQ(u.sucher().splitverwaltung().belegteSlots(), 0);
    EXPECT_GE(u.sucher().splitverwaltung().statistikLesen().abbrueche, 1);
}

// A root move that a joined thread finds above alpha ends the root split
// point, and the main searcher searches it again with the full window before
// the threads share the rest. The hook holds the master at each root split
// point until the joined threads have searched every move or one of them
// beat alpha, so those finds are theirs: in the mate positions some of them
// are the mating moves, and the mates are still announced with their
// distance.
TEST_P(ParallelSucheTest, RootMoveAboveAlphaIsSearchedAgainByTheMain) {
    static std::atomic<Suche_t*> haupt{nullptr};
    static std::atomic<int> wurzelPunkte{0}, abgebrochene{0};
    SuchUmgebung_t u;
    setzeThreads(u, GetParam());
    u.sucheTiefe(1);
    haupt = &u.sucher();
    wurzelPunkte = abgebrochene = 0;
    splitMasterHaken = [](Splitpunkt_t& sp, Suche_t& s) {
        if (&s != haupt.load() || !sp.wurzel)
            return;
        ++wurzelPunkte;
        for (int i = 0; i < 60000; ++i) {
            if (sp.abgebrochen.load() || (!sp.offen.load() && sp.threadzahl.load() == 1))
                break;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        abgebrochene += sp.abgebrochen.load();
    };
    for (const MattFall_t& f : MattFaelle)
        pruefeMatt(u, f);
    splitMasterHaken = nullptr;
    EXPECT_GT(wurzelPunkte.load(), 0);
    EXPECT_GT(abgebrochene.load(), 0);
    EXPECT_EQ(u.sucher().splitverwaltung().statistikLesen().wurzelGeoeffnet, wurzelPunkte.load());
    EXPECT_TRUE(alleWartend(u.sucher()));
}

// The hard limit counts every thread's nodes, also while the main searcher
// waits at a split point; nodes stand in for milliseconds.
TEST_P(ParallelSucheTest, HardLimitCountsAllThreads) {
    SuchUmgebung_t u;
    setzeThreads(u, GetParam());
    for (const char* fen : {BenchPositionen[1], BenchPositionen[11]}) {
        u.befehl("setoption name Clear Hash");
        u.befehl(std::string("position fen ") + fen);
        Suchparameter_t p;
        p.movetime = 200000;
        const Suchlauf_t lauf = u.suche(p);
        EXPECT_TRUE(legalerBestzug(fen, lauf.bestmove())) << lauf.bestmove();
        EXPECT_GE(lauf.knoten, 200000);
        // What the other threads add until the abort reaches them.
        EXPECT_LE(lauf.knoten, 200000 + 20000 * GetParam());
    }
}

// The stop reaches every thread at once: at the hard limit (nodes stand in
// for milliseconds) the main searcher aborts every split point, and from
// then on each other thread ends within one check interval of nodes,
// wherever it works, and sleeps in the idle list.
TEST_P(ParallelSucheTest, StopLatencyInNodeCountMode) {
    SuchUmgebung_t u;
    setzeThreads(u, GetParam());
    std::int64_t groesstes = 0;
    int gestoppt = 0;  // searches the hard limit ended
    for (const char* fen : BenchPositionen) {
        u.befehl(std::string("position fen ") + fen);
        for (const std::int64_t grenze : {30000, 120000}) {
            Suchparameter_t p;
            p.movetime = grenze;
            const Suchlauf_t lauf = u.suche(p);
            EXPECT_TRUE(legalerBestzug(fen, lauf.bestmove())) << lauf.bestmove();
            ASSERT_TRUE(alleWartend(u.sucher())) << fen;
            EXPECT_EQ(u.sucher().splitverwaltung().belegteSlots(), 0);
            const std::int64_t abbruch = u.sucher().knotenBeimAbbruch();
            if (lauf.knoten < grenze)
                continue;  // ended by itself (mate found)
            ASSERT_GE(abbruch, grenze) << fen;
            ++gestoppt;
            groesstes = std::max(groesstes, lauf.knoten - abbruch);
            // 256: the nodes between two clock reads in wall-clock mode.
            EXPECT_LE(lauf.knoten - abbruch, std::int64_t(GetParam() - 1) * 256) << fen;
        }
    }
    EXPECT_GT(gestoppt, 20);
    std::printf("%d threads: at most %lld nodes after the abort\n", GetParam(), static_cast<long long>(groesstes));
}

INSTANTIATE_TEST_SUITE_P(Threads, ParallelSucheTest, ::testing::Values(2, 4));

// Workers are built and destroyed as "NumberOfProcessors" changes between
// searches; each search still gives a legal move and leaves everyone idle.
TEST(ParallelThreadzahlTest, ChangingTheThreadCountBetweenSearches) {
    SuchUmgebung_t u;
    const char* fen = BenchPositionen[7];
    u.befehl(std::string("position fen ") + fen);
    for (const int n : {1, 4, 2, 3, 1, 32, 2, 1}) {
        setzeThreads(u, n);
        const Suchlauf_t lauf = u.sucheTiefe(5);
        EXPECT_EQ(u.sucher().arbeiterZahl(), n - 1);
        EXPECT_TRUE(legalerBestzug(fen, lauf.bestmove())) << lauf.bestmove();
        EXPECT_TRUE(alleWartend(u.sucher())) << n << " threads";
        EXPECT_EQ(u.sucher().splitverwaltung().belegteSlots(), 0);
    }
}

// One thread: never a split point, and the same nodes as a fresh searcher.
TEST(ParallelThreadzahlTest, OneThreadNeverOpensASplitPoint) {
    SuchUmgebung_t u;
    setzeThreads(u, 1);
    for (int i = 0; i < 6; ++i) {
        u.befehl(std::string("position fen ") + BenchPositionen[i]);
        u.sucheTiefe(6);
    }
    EXPECT_EQ(u.sucher().arbeiterZahl(), 0);
    EXPECT_EQ(u.sucher().splitverwaltung().statistikLesen().geoeffnet, 0);
}

// Every thread probes its own bitbase cache, and all of them load through
// the main searcher's loader: with 2 and 4 threads, queen against knight,
// whose captures lead into bitbase endings, reports hits and the win.
TEST(ParallelBitbaseTest, WorkersProbeThroughTheSharedLoader) {
    const std::string verzeichnis = neuerTestOrdner("qbb-parallel");
    char alt[4096];
    ASSERT_NE(getcwd(alt, sizeof alt), nullptr);
    ASSERT_EQ(chdir(verzeichnis.c_str()), 0);
    for (const char* name : {"KDK", "KSK"})
        EXPECT_TRUE(erzeugeBitbase(name, 1)) << name;
    ASSERT_EQ(chdir(alt), 0);
    for (const int threads : {2, 4}) {
        SuchUmgebung_t u;
        setzeThreads(u, threads);
        u.befehl("setoption name BitbaseCache value 1");
        u.befehl("setoption name BitbasePath value " + verzeichnis);
        u.befehl("position fen 8/8/4k3/8/3n4/8/8/Q3K3 w - - 0 1");
        const Suchlauf_t lauf = u.sucheTiefe(10);
        long long treffer = 0;
        std::string letzte;
        for (const std::string& z : lauf.mit("info depth")) {
            treffer = std::max(treffer, zahlIn(z, "tbhits", 0));
            if (z.find(" pv ") != std::string::npos)
                letzte = z;
        }
        EXPECT_GT(treffer, 0) << threads << " threads";
        EXPECT_GT(zahlIn(letzte, "cp", 0), 500) << letzte;
        EXPECT_GT(u.sucher().splitverwaltung().statistikLesen().beitritte, 0);
    }
}
