// The search-limits record: the clock formula (values worked out by hand from
// the formula, with each time cut to whole ms), the precedence of the other
// limits, saturation, and the limit tests in node-count mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "search/schnittstelle/grenzen.h"

namespace {

// U in an expected column means that no time limit applies. A table row with a depth, mate or node
// limit but no clock expects U in all three time columns.
constexpr std::int64_t U = UnbegrenzteZeit;
// UK plays the same part for nodes: a request of Max64 nodes must come out as UK, while UK - 1
// must still be kept as a real limit.
constexpr std::int64_t UK = UnbegrenzteKnoten;
constexpr std::int64_t Max64 = std::numeric_limits<std::int64_t>::max();

// One row of the table: the parameters given to setze and the six limits expected back. Rows are
// filled by position, so the order of the fields here must match the initialisers below.
struct GrenzenFall_t {
    const char* name;
    Suchparameter_t p;
    std::int64_t basis, weich, hart, knoten, harteKnoten;
    // Expected depth limit, one less than the requested depth: 5 gives 4, and 1 gives 0. A mate
    // request of n gives 2n + 3, capped at 1000: 2 gives 7, 498 gives 999, and 499 would give 1001
    // but stops at 1000.
    std::int32_t tiefe;
};

// Sets only the time, increment and moves-to-go fields. The uhr flag keeps its default, so a test
// that needs a time of 0 or less to count as a clock must set it itself.
Suchparameter_t uhr(std::int64_t zeit, std::int64_t inkrement = 0, std::int64_t movestogo = 0) {
    Suchparameter_t p;
    p.eigeneZeit = zeit;
    p.eigenesInkrement = inkrement;
    p.movestogo = movestogo;
    return p;
}

// Takes the parameters by value and returns the changed copy, so calls can be nested to combine
// limits inside a table row. The member pointer admits only 64-bit integer fields, which is why
// infinite has its own helper.
Suchparameter_t mit(Suchparameter_t p, std::int64_t Suchparameter_t::*feld, std::int64_t wert) {
    p.*feld = wert;
    return p;
}

Suchparameter_t unendlich(Suchparameter_t p) {
    p.infinite = true;
    return p;
}

// clang-format off
const GrenzenFall_t Faelle[] = {
    // 1000 ms: 16.34 / 80 / 114.3 cut, then soft = 4 * base.
    {"eine Sekunde",        uhr(1000),              16,   64,   114,   UK, UK, 1000},
    {"Reserve bis 50",      uhr(100),               1,    4,    7,     UK, UK, 1000},
    {"genau 250",           uhr(250),               1,    4,    7,     UK, UK, 1000},
    {"negative Zeit",       uhr(-5),                1,    4,    7,     UK, UK, 1000},
    {"Inkrement",           uhr(60000, 1000, 40),   2618, 8680, 12142, UK, UK, 1000},
    // 4 s + 40 ms: 30 ms of the increment count, once in the base time;
    // 107.6 / 470 / 662.9 cut, then soft = 4 * base.
    {"kleines Inkrement",   uhr(4000, 40),          107,  428,  662,   UK, UK, 1000},
    {"weich 1.2 und basis", uhr(5000, 3000),        2000, 4000, 4800,  UK, UK, 1000},
    {"nur basis halbiert",  uhr(60000, 0, 10),      3252, 6505, 9043,  UK, UK, 1000},
    {"ein Zug bis Kontrolle", uhr(10000, 0, 1),     3286, 6572, 7887,  UK, UK, 1000},
    {"movestogo 100 wie 99", uhr(1000, 0, 100),     16,   64,   114,   UK, UK, 1000},
    // A depth limit holds together with a clock, a time or a node limit.
    {"Tiefe 5",             mit({}, &Suchparameter_t::tiefe, 5),         U, U, U, UK, UK, 4},
    {"Tiefe 1 mit Uhr",     mit(uhr(1000), &Suchparameter_t::tiefe, 1),  16, 64, 114, UK, UK, 0},
    {"Tiefe mit movetime",  mit(mit({}, &Suchparameter_t::movetime, 500), &Suchparameter_t::tiefe, 20), U, U, 500, UK, UK, 19},
    {"Tiefe mit Knoten",    mit(mit({}, &Suchparameter_t::knoten, 50), &Suchparameter_t::tiefe, 20), U, U, U, 50, 50, 19},
    {"Tiefe riesig",        mit({}, &Suchparameter_t::tiefe, Max64),     U, U, U, UK, UK, 1000},
    {"Matt vor Tiefe",      mit(mit({}, &Suchparameter_t::tiefe, 5), &Suchparameter_t::matt, 2), U, U, U, UK, UK, 7},
    {"Matt 498",            mit({}, &Suchparameter_t::matt, 498),        U, U, U, UK, UK, 999},
    {"Matt 499",            mit({}, &Suchparameter_t::matt, 499),        U, U, U, UK, UK, 1000},
    {"Matt riesig",         mit({}, &Suchparameter_t::matt, Max64),      U, U, U, UK, UK, 1000},
    {"infinite mit Uhr",    unendlich(uhr(1000)),                        U, U, U, UK, UK, 1000},
    {"movetime",            mit(uhr(1000), &Suchparameter_t::movetime, 500), U, U, 500, UK, UK, 1000},
    {"movetime riesig",     mit({}, &Suchparameter_t::movetime, Max64),  U, U, U, UK, UK, 1000},
    {"Knoten 50",           mit({}, &Suchparameter_t::knoten, 50),       U, U, U, 50, 50, 1000},
    {"Knoten 10^6",         mit({}, &Suchparameter_t::knoten, 1000000),  U, U, U, 1000000, 1000000, 1000},
    {"Knoten riesig",       mit({}, &Suchparameter_t::knoten, Max64),    U, U, U, UK, UK, 1000},
    {"Knoten knapp",        mit({}, &Suchparameter_t::knoten, UK - 1), U, U, U, UK - 1, UK - 1, 1000},
};
// clang-format on

}  // namespace

TEST(Suchgrenzen, Tabelle) {
    for (const GrenzenFall_t& f : Faelle) {
        // A fresh record for each row, so no limit can carry over from the row before.
        Suchgrenzen_t g;
        g.setze(f.p);
        EXPECT_EQ(g.basiszeit, f.basis) << f.name;
        EXPECT_EQ(g.weicheGrenze, f.weich) << f.name;
        EXPECT_EQ(g.harteGrenze, f.hart) << f.name;
        EXPECT_EQ(g.knotenGrenze, f.knoten) << f.name;
        EXPECT_EQ(g.harteKnotenGrenze, f.harteKnoten) << f.name;
        EXPECT_EQ(g.tiefenGrenze, f.tiefe) << f.name;
    }
}

TEST(Suchgrenzen, RiesigeUhrBleibtImBereich) {
    // Inputs near the top of the 64-bit range, where a plain sum or product in the formula would
    // overflow. Only the order of the limits is checked, not exact values.
    for (const Suchparameter_t& p : {uhr(Max64, Max64, 0), uhr(Max64), uhr(0, Max64, 50), uhr(U, U, 1)}) {
        Suchgrenzen_t g;
        g.setze(p);
        EXPECT_GT(g.basiszeit, 0);
        EXPECT_LE(g.basiszeit, g.weicheGrenze);
        EXPECT_LE(g.weicheGrenze, g.harteGrenze);
        EXPECT_LE(g.harteGrenze, U);
    }
}

TEST(Suchgrenzen, UhrNachKnotenVergisstDieHarteKnotengrenze) {
    Suchgrenzen_t g;
    g.setze(mit({}, &Suchparameter_t::knoten, 50));
    ASSERT_EQ(g.harteKnotenGrenze, 50);
    // The same record is set a second time on purpose: setze must reset the limits that the new
    // parameters don't mention, or the 50 nodes would also stop the timed search.
    g.setze(uhr(1000));
    EXPECT_EQ(g.harteKnotenGrenze, UK);
    EXPECT_EQ(g.knotenGrenze, UK);
}

TEST(Suchgrenzen, GrenzenImKnotenModus) {
    Suchparameter_t p = uhr(1000);  // base 16, soft 64, hard 114
    p.knotenModus = true;
    Suchgrenzen_t g;
    g.setze(p);
    // Both limits count as reached at the exact value, not one past it.
    EXPECT_FALSE(g.weicheGrenzeErreicht(63));
    EXPECT_TRUE(g.weicheGrenzeErreicht(64));
    EXPECT_FALSE(g.harteGrenzeErreicht(113));
    EXPECT_TRUE(g.harteGrenzeErreicht(114));

    // (x + 17) / (1.2 e) against 25 / 16 = 1.5625; and 2.2 e must stay within 64.
    EXPECT_FALSE(g.naechsteIteration(10, 5, 0));   // 17 / 12 = 1.42
    EXPECT_TRUE(g.naechsteIteration(10, 5, 5));    // 22 / 12 = 1.83
    EXPECT_FALSE(g.naechsteIteration(10, 5, -50)); // x below 0 counts as 0
    EXPECT_TRUE(g.naechsteIteration(29, 5, 100));  // 2.2 * 29 = 63.8
    // The ratio alone would allow this, 117 / 36 = 3.25 against 1.5625, so the refusal comes from
    // the 2.2 e rule.
    EXPECT_FALSE(g.naechsteIteration(30, 5, 100)); // 2.2 * 30 = 66 > 64
}

TEST(Suchgrenzen, NaechsteIterationTiefeUndKnoten) {
    Suchparameter_t p = mit({}, &Suchparameter_t::tiefe, 5);
    p.knotenModus = true;
    Suchgrenzen_t g;
    g.setze(p);
    EXPECT_TRUE(g.naechsteIteration(1000, 4, 0));
    // The request of depth 5 is stored as 4, and the second argument may equal that limit but not
    // exceed it. The 1000 used so far doesn't matter, since no time limit is set.
    EXPECT_FALSE(g.naechsteIteration(1000, 5, 0));

    p = mit({}, &Suchparameter_t::knoten, 300);
    // The assignment above replaced the whole parameter set, so the mode has to be switched on
    // again.
    p.knotenModus = true;
    g.setze(p);
    // Depth 7 passes although the earlier setze on this record allowed only 4, so the old depth
    // limit must be gone.
    EXPECT_TRUE(g.naechsteIteration(299, 7, 0));
    EXPECT_FALSE(g.naechsteIteration(300, 7, 0));
    EXPECT_FALSE(g.harteGrenzeErreicht(299));
    // The time limits are U here, so it is the hard node limit that harteGrenzeErreicht reports.
    EXPECT_TRUE(g.harteGrenzeErreicht(300));
}

// The node search tests hand a default-constructed record to the searcher without calling setze,
// so they rely on these starting values.
TEST(Suchgrenzen, AnfangszustandUnbegrenzt) {
    Suchgrenzen_t g;
    EXPECT_EQ(g.basiszeit, U);
    EXPECT_EQ(g.weicheGrenze, U);
    EXPECT_EQ(g.harteGrenze, U);
    EXPECT_EQ(g.knotenGrenze, UK);
    EXPECT_EQ(g.harteKnotenGrenze, UK);
    EXPECT_EQ(g.tiefenGrenze, 1000);
    EXPECT_EQ(g.knotenModus, 0);
}

TEST(Suchgrenzen, KeineGrenzeUeberDerRestzeit) {
    // Whatever the increment and the floor of the formula say, each limit
    // stays within the time left minus the reserve (a quarter of it when
    // that is less); the clock given as 0 or less still limits.
    for (const std::int64_t zeit : {-50LL, 0LL, 1LL, 3LL, 5LL, 12LL, 30LL, 45LL, 60LL, 100LL, 250LL, 260LL, 1000LL}) {
        for (const std::int64_t inkrement : {0LL, 100LL, 1000LL, 100000LL}) {
            for (const std::int64_t movestogo : {0LL, 1LL, 40LL}) {
                Suchparameter_t p = uhr(zeit, inkrement, movestogo);
                // Without the flag a time of 0 keeps the formula's floor, a hard limit of 7 as
                // checked at the end, which would break the bound of 1 expected here.
                p.uhr = true;
                Suchgrenzen_t g;
                g.setze(p);
                // Worked values: 30 gives 30 - 7 = 23, 3 gives 3 - 0 = 3, and 0 or -50 are raised
                // to 1 so that a limit always remains.
                const std::int64_t rest = std::max<std::int64_t>(1, zeit - std::min<std::int64_t>(UhrReserve, zeit / 4));
                EXPECT_LE(g.harteGrenze, rest) << zeit << " " << inkrement << " " << movestogo;
                EXPECT_LE(g.weicheGrenze, g.harteGrenze) << zeit << " " << inkrement;
                EXPECT_LE(g.basiszeit, g.weicheGrenze) << zeit << " " << inkrement;
            }
        }
        // A movetime of 5000 is longer than every clock time in the list, so the hard limit has to
        // come from the clock.
        Suchparameter_t p = mit(uhr(zeit), &Suchparameter_t::movetime, 5000);
        p.uhr = true;
        Suchgrenzen_t g;
        g.setze(p);
        EXPECT_LE(g.harteGrenze, std::max<std::int64_t>(1, zeit - std::min<std::int64_t>(UhrReserve, zeit / 4)));
    }
    // 30 ms and 1 s increment: the formula's 50 ms floor would lose on time;
    // a quarter of 30 ms is the smaller reserve.
    Suchgrenzen_t g;
    g.setze(uhr(30, 1000));
    EXPECT_EQ(g.harteGrenze, 23);
    // Without a clock the floor stays.
    g.setze(uhr(0));
    EXPECT_EQ(g.harteGrenze, 7);
}
