// The random generator: known sequences (computed independently from the
// algorithm's description), reseeding, ranges and the ends of the real draws.
#include <gtest/gtest.h>

#include <ctime>

#include "board/zufall.h"

namespace {

// One seed and the first four 32-bit draws that must follow it, in order.
struct Folge_t {
    std::uint32_t seed;
    std::uint32_t erwartet[4];
};

// Seed 0 has no row because it seeds from the clock, so its draws are not fixed.
const Folge_t Folgen[] = {
    {1, {0xd4d5ed48u, 0x009104a3u, 0xbf2e8c30u, 0x368b9bc7u}},
    {12345, {0xedcb22e0u, 0xa5ebe7dbu, 0x507bacf0u, 0x27963d86u}},
    {0xffffffffu, {0x6d60453eu, 0xdaf90b64u, 0x211b0038u, 0x5bc93b0du}},
};

// The first draw after seeding with this seed is 0xffffffff.
constexpr std::uint32_t SeedGroessterWert = 414580476u;

}  // namespace

TEST(Zufall, BekannteFolgen) {
    for (const Folge_t& f : Folgen) {
        Zufall_t z(f.seed);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(z.naechste32(), f.erwartet[i]) << "seed " << f.seed << " draw " << i;
    }
}

TEST(Zufall, NeuSaeenErsetztDenGanzenZustand) {
    Zufall_t a(777), b(5);
    for (int i = 0; i < 10; ++i)
        (void)b.naechste32();
    // The ten draws have moved b away from its seeded state; anything saeen left over from them
    // would make it diverge from a, which starts fresh.
    b.saeen(777);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.naechste32(), b.naechste32()) << i;
}

TEST(Zufall, SaatNullNimmtDieUhrzeit) {
    const auto vorher = std::uint32_t(std::time(nullptr));
    Zufall_t z(0);
    const auto nachher = std::uint32_t(std::time(nullptr));
    const std::uint32_t wert = z.naechste32();
    // The second may tick over while z is being built, so the seed may match either clock reading.
    EXPECT_TRUE(wert == Zufall_t(vorher).naechste32() || wert == Zufall_t(nachher).naechste32());
}

TEST(Zufall, Naechste64ErsterZugUnten) {
    Zufall_t a(42), b(42);
    // Two separate statements fix which draw comes first; inside one expression the order of the
    // calls would be unspecified.
    const std::uint64_t unten = a.naechste32();
    const std::uint64_t oben = a.naechste32();
    EXPECT_EQ(b.naechste64(), unten | (oben << 32));
}

TEST(Zufall, Bereiche) {
    Zufall_t z(99);
    bool gesehen[3] = {};
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(z.bereich(0, 0), 0u);
        EXPECT_EQ(z.bereich(7, 7), 7u);
        const std::uint32_t w = z.bereich(5, 7);
        ASSERT_GE(w, 5u);
        ASSERT_LE(w, 7u);
        // The asserts above keep w - 5 within 0 to 2, so the index stays inside the array.
        gesehen[w - 5] = true;
    }
    EXPECT_TRUE(gesehen[0] && gesehen[1] && gesehen[2]);
    // Width 2^32 wraps to 0: the whole range, no division by zero.
    Zufall_t a(3), b(3);
    EXPECT_EQ(a.bereich(0, 0xffffffffu), b.naechste32());
}

TEST(Zufall, ReelleEnden) {
    Zufall_t geschlossen(SeedGroessterWert), halboffen(SeedGroessterWert);
    EXPECT_EQ(geschlossen.reellGeschlossen(0, 1), 1.0);
    const double h = halboffen.reellHalboffen(0, 1);
    EXPECT_LT(h, 1.0);
    // The largest draw separates the two scalings: 4294967295 / 4294967296 stays just below 1,
    // while the closed form reaches 1.0. A double holds both numbers exactly, so equality can be
    // tested.
    EXPECT_EQ(h, 4294967295.0 / 4294967296.0);

    Zufall_t z(8);
    for (int i = 0; i < 10000; ++i) {
        const double a = z.reellHalboffen(-2, 3);
        ASSERT_GE(a, -2.0);
        ASSERT_LT(a, 3.0);
        const double b = z.reellGeschlossen(-2, 3);
        ASSERT_GE(b, -2.0);
        ASSERT_LE(b, 3.0);
    }
}

TEST(Zufall, GlobalerGeneratorIstEiner) {
    // Equal addresses show that both calls return the same object, so callers share one sequence
    // of draws.
    EXPECT_EQ(&zufall(), &zufall());
}
