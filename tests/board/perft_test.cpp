// Perft counts of the shared suites: the move generator, make and take back
// against public reference figures. Depths above the cap (default 5,000,000
// leaves, environment BRINDLEX_PERFT_MAX) run only in the long suite.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/board/brett_hilfe.h"

namespace {

std::uint64_t grenze() {
    const char* e = std::getenv("BRINDLEX_PERFT_MAX");
    return e ? std::strtoull(e, nullptr, 10) : 5'000'000;
}

void pruefeSuite(const char* datei, bool lang) {
    const auto zeilen = ladeEpd(datei);
    ASSERT_GT(zeilen.size(), 100u);
    const std::uint64_t max = grenze();
    for (const auto& e : zeilen) {
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, e.fen.c_str())) << e.fen;
        for (const auto& [tiefe, blaetter] : e.zaehler) {
            if ((blaetter > max) != lang) continue;
            EXPECT_EQ(zaehlePerft(p.stellung, k, tiefe), blaetter) << e.fen << " depth " << tiefe;
        }
    }
}

}  // namespace

TEST(Perft, Standard) { pruefeSuite("standard.epd", false); }
TEST(Perft, Fischer) { pruefeSuite("fischer.epd", false); }
// Positions outside the suites, each a trap a generator once fell into.
TEST(Perft, Fallen) {
    struct Fall_t {
        const char* fen;
        int tiefe;
        std::uint64_t blaetter;
    } const faelle[] = {
        // After Ra1 the castling rook on b1 alone shields c1: O-O-O is illegal.
        {"4k3/8/8/8/8/8/r7/1R3K2 b B - 0 1", 2, 259},
        // The same rook pinned: four rook moves along the rank, five king moves.
        {"4k3/8/8/8/8/8/8/qR3K2 w B - 0 1", 1, 9},
    };
    for (const Fall_t& f : faelle) {
        Partie_t p;
        Knoteninfo_t k;
        ASSERT_TRUE(setzePartie(p, k, f.fen)) << f.fen;
        EXPECT_EQ(zaehlePerft(p.stellung, k, f.tiefe), f.blaetter) << f.fen;
    }
}

TEST(PerftLong, Standard) { pruefeSuite("standard.epd", true); }
TEST(PerftLong, Fischer) { pruefeSuite("fischer.epd", true); }
