// The transposition table: sizes, buckets, replacement, generations, mate
// scores and the fill figure.
#include <gtest/gtest.h>

#include <unistd.h>

#include "search/hashtabelle.h"

namespace {

constexpr std::size_t Mb = std::size_t(1) << 20;

HashInfo_t info(int wert, int tiefe, int grenze, int pvAbstand = 0, int zug = 0) {
    HashInfo_t i;
    i.wert = wert;
    i.tiefe = tiefe;
    i.grenze = grenze;
    i.pvAbstand = pvAbstand;
    i.zug = zug;
    return i;
}

// Keys whose bucket starts at the same index: same upper half.
std::uint64_t schluessel(std::uint32_t oben, std::uint32_t unten) {
    return (std::uint64_t(oben) << 32) | unten;
}

TEST(HashtabelleTest, OneMegabyteHasTheDocumentedGeometry) {
    Hashtabelle_t t(Mb);
    EXPECT_EQ(t.eintragAnzahl(), 65536u);
    EXPECT_EQ(t.indexBereich(), 65532u);
    EXPECT_EQ(t.alter(), 1);
    EXPECT_EQ(t.bucketStart(~std::uint64_t(0)), 65531u);  // the last entry is never a start
    EXPECT_EQ(t.bucketStart(0), 0u);
}

TEST(HashtabelleTest, SameSizeKeepsEntriesAnotherSizeEmpties) {
    Hashtabelle_t t;
    t.setzeGroesse(2 * Mb);
    const std::uint64_t k = 0x123456789abcdef0ULL;
    t.schreibe(k, 0, info(1234, 7, HashExakt, 0, 0x1234));
    t.neueSuche();
    t.setzeGroesse(2 * Mb);
    HashInfo_t gelesen;
    ASSERT_TRUE(t.lies(k, 0, gelesen));
    EXPECT_EQ(gelesen.wert, 1234);
    EXPECT_EQ(gelesen.tiefe, 7);
    EXPECT_EQ(gelesen.grenze, HashExakt);
    EXPECT_EQ(gelesen.zug, 0x1234);
    t.setzeGroesse(3 * Mb);
    EXPECT_FALSE(t.lies(k, 0, gelesen));
    EXPECT_EQ(t.alter(), 1);
}

TEST(HashtabelleTest, RoundTripOfEveryField) {
    Hashtabelle_t t(Mb);
    HashInfo_t ein = info(-249999 + 500, 8191, HashUnten, 17, 0xfedc);
    ein.drohung = HashDrohung;
    t.schreibe(42, 0, ein);
    HashInfo_t aus;
    ASSERT_TRUE(t.lies(42, 0, aus));
    EXPECT_EQ(aus.wert, ein.wert);
    EXPECT_EQ(aus.tiefe, 8191);
    EXPECT_EQ(aus.pvAbstand, 17);
    EXPECT_EQ(aus.grenze, HashUnten);
    EXPECT_EQ(aus.zug, 0xfedc);
    EXPECT_EQ(aus.drohung, HashDrohung);
}

TEST(HashtabelleTest, MateScoresCountFromTheStoredNode) {
    Hashtabelle_t t(Mb);
    t.schreibe(7, 10, info(250000 - 15, 3, HashExakt));
    // Raw field: score + 250000 in bits 44-63.
    const std::uint64_t roh = t.eintrag(t.bucketStart(7)).daten.load() >> 44;
    EXPECT_EQ(int(roh) - 250000, 250000 - 5);
    HashInfo_t aus;
    ASSERT_TRUE(t.lies(7, 4, aus));
    EXPECT_EQ(aus.wert, 250000 - 9);
    // The mated side: stored counting from the node, read back from the root.
    t.schreibe(8, 6, info(12 - 250000, 3, HashExakt));
    ASSERT_TRUE(t.lies(8, 2, aus));
    EXPECT_EQ(aus.wert, 8 - 250000);
    // Ordinary scores stay as they are.
    t.schreibe(9, 30, info(199999, 3, HashExakt));
    ASSERT_TRUE(t.lies(9, 1, aus));
    EXPECT_EQ(aus.wert, 199999);
}

TEST(HashtabelleTest, ReplacementOrder) {
    Hashtabelle_t t(Mb);
    const std::uint32_t oben = 0x80000000u;
    // Four current entries of equal depth and bound: the largest PV distance goes.
    for (std::uint32_t i = 0; i < 4; ++i)
        t.schreibe(schluessel(oben, i + 1), 0, info(0, 6, HashUnten, i == 1 ? 9 : 2));
    t.schreibe(schluessel(oben, 99), 0, info(0, 6, HashUnten, 0));
    HashInfo_t aus;
    EXPECT_FALSE(t.lies(schluessel(oben, 2), 0, aus));
    EXPECT_TRUE(t.lies(schluessel(oben, 1), 0, aus));
    EXPECT_TRUE(t.lies(schluessel(oben, 99), 0, aus));

    // Everything equal: entry 3 goes.
    Hashtabelle_t u(Mb);
    for (std::uint32_t i = 0; i < 4; ++i)
        u.schreibe(schluessel(oben, i + 1), 0, info(0, 6, HashExakt, 1));
    u.schreibe(schluessel(oben, 99), 0, info(0, 6, HashExakt, 1));
    EXPECT_FALSE(u.lies(schluessel(oben, 4), 0, aus));
    const std::size_t start = u.bucketStart(schluessel(oben, 99));
    EXPECT_EQ(u.eintrag(start + 3).schluessel.load(), schluessel(oben, 99));

    // Shallower goes before deeper, an upper bound before an exact entry.
    Hashtabelle_t v(Mb);
    v.schreibe(schluessel(oben, 1), 0, info(0, 9, HashOben));
    v.schreibe(schluessel(oben, 2), 0, info(0, 4, HashExakt));
    v.schreibe(schluessel(oben, 3), 0, info(0, 4, HashOben));
    v.schreibe(schluessel(oben, 4), 0, info(0, 9, HashExakt));
    v.schreibe(schluessel(oben, 5), 0, info(0, 1, HashExakt));
    EXPECT_FALSE(v.lies(schluessel(oben, 3), 0, aus));

    // An entry of an older generation goes before any current one.
    Hashtabelle_t w(Mb);
    w.schreibe(schluessel(oben, 1), 0, info(0, 50, HashExakt));
    w.neueSuche();
    for (std::uint32_t i = 2; i <= 4; ++i)
        w.schreibe(schluessel(oben, i), 0, info(0, 1, HashOben));
    w.schreibe(schluessel(oben, 5), 0, info(0, 1, HashOben));
    EXPECT_FALSE(w.lies(schluessel(oben, 1), 0, aus));
    // The same key overwrites in place.
    w.schreibe(schluessel(oben, 3), 0, info(77, 2, HashExakt));
    ASSERT_TRUE(w.lies(schluessel(oben, 3), 0, aus));
    EXPECT_EQ(aus.wert, 77);
    EXPECT_TRUE(w.lies(schluessel(oben, 2), 0, aus));
}

TEST(HashtabelleTest, ProbeHitRefreshesTheGeneration) {
    Hashtabelle_t t(Mb);
    const std::uint64_t k = schluessel(0x40000000u, 5);
    t.schreibe(k, 0, info(0, 3, HashExakt));
    t.neueSuche();
    HashInfo_t aus;
    ASSERT_TRUE(t.lies(k, 0, aus));
    EXPECT_EQ(int(t.eintrag(t.bucketStart(k)).daten.load() & 15), t.alter());
}

TEST(HashtabelleTest, FillFigure) {
    Hashtabelle_t t(Mb);
    EXPECT_EQ(t.fuellgrad(), 0);
    // Keys spread over the sampled entries 4..2003.
    for (std::uint64_t i = 0; i < 2000; i += 2) {
        const std::uint64_t oben = ((4 + i) << 32) / t.indexBereich() + 1;
        t.schreibe((oben << 32) | 1, 0, info(0, 1, HashOben));
    }
    EXPECT_GE(t.fuellgrad(), 450);
    EXPECT_LE(t.fuellgrad(), 550);
    // Clearing: generation 1. The generation runs through 1..15 and never
    // becomes the empty entries' 0, so they never count, however many
    // searches follow (a search of a few nodes once showed 1000).
    t.leere();
    EXPECT_EQ(t.fuellgrad(), 0);
    for (int i = 0; i < 40; ++i) {
        t.neueSuche();
        EXPECT_GE(t.alter(), 1);
        EXPECT_EQ(t.fuellgrad(), 0);
    }
    // Fifteen generations.
    const int alt = t.alter();
    for (int i = 0; i < 15; ++i)
        t.neueSuche();
    EXPECT_EQ(t.alter(), alt);
    // A small table samples every bucket start.
    Hashtabelle_t klein(1600);
    EXPECT_EQ(klein.indexBereich(), 96u);
    klein.schreibe(schluessel(0, 1), 0, info(0, 1, HashOben));
    EXPECT_EQ(klein.fuellgrad(), 1000 / 96);
}

TEST(HashtabelleTest, TableWithoutStorageSkipsEverything) {
    Hashtabelle_t t;
    EXPECT_FALSE(t.hatSpeicher());
    t.schreibe(1, 0, info(5, 5, HashExakt));
    HashInfo_t aus;
    EXPECT_FALSE(t.lies(1, 0, aus));
    EXPECT_EQ(t.fuellgrad(), 0);
    t.leere();
    t.neueSuche();
}

}  // namespace

namespace {

TEST(HashtabelleTest, RequestBeyondTheMachineShrinksToWhatItCanBack) {
    const long seiten = sysconf(_SC_PHYS_PAGES), seite = sysconf(_SC_PAGE_SIZE);
    ASSERT_GT(seiten, 0);
    const std::size_t physisch = std::size_t(seiten) * std::size_t(seite);
    Hashtabelle_t t;
    t.setzeGroesse(physisch * 4);
    ASSERT_TRUE(t.hatSpeicher());
    EXPECT_LE(t.eintragAnzahl() * 16, physisch / 2);
    EXPECT_GT(t.eintragAnzahl() * 16, physisch / 2 - physisch / 16);
    HashInfo_t aus;
    t.schreibe(99, 0, info(5, 5, HashExakt));
    EXPECT_TRUE(t.lies(99, 0, aus));
}

}  // namespace
