// FEN reading and writing, Chess960 start positions and the game record set-up.
#include <gtest/gtest.h>

#include <string>

#include "board/angriffe.h"
#include "tests/board/brett_hilfe.h"

namespace {

std::string fenVon(const Stellung_t& s) {
    char puffer[100];
    return schreibeFen(s, puffer);
}

}  // namespace

TEST(Fen, RoundTripOfSuitePositions) {
    for (const char* datei : {"standard.epd", "fischer.epd"})
        for (const auto& e : ladeEpd(datei)) {
            Stellung_t a, b;
            ASSERT_TRUE(liesFen(a, e.fen.c_str())) << e.fen;
            const std::string geschrieben = fenVon(a);
            ASSERT_TRUE(liesFen(b, geschrieben.c_str())) << geschrieben;
            EXPECT_TRUE(gleich(a, b)) << e.fen << " -> " << geschrieben;
            EXPECT_EQ(a.farbe[0].turmKurz, b.farbe[0].turmKurz) << geschrieben;
            EXPECT_EQ(a.farbe[0].turmLang, b.farbe[0].turmLang) << geschrieben;
            EXPECT_EQ(fenVon(b), geschrieben);
        }
}

TEST(Fen, StartPositionAndFlags) {
    Stellung_t s, g;
    setzeGrundstellung(g);
    EXPECT_EQ(fenVon(g), "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -");
    ASSERT_TRUE(liesFen(s, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_TRUE(gleich(s, g));
    EXPECT_EQ(s.chess960, 0);
    EXPECT_EQ(s.rochadeNotation, 0);
    ASSERT_TRUE(liesFen(s, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"));
    EXPECT_EQ(s.rochade, 15);
    EXPECT_EQ(s.chess960, 1);
    EXPECT_EQ(s.rochadeNotation, 1);
}

// Castling read and written back: the Chess960 flag (rights with the king off
// e1/e8, or rooks off the corners) and the rook's file letter, written when
// another own rook stands beyond the castling rook.
TEST(Fen, CastlingFlagsAndWriting) {
    struct Fall {
        const char* fen;
        int chess960;
        const char* geschrieben;
    } faelle[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, "r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"},
        {"4k3/8/8/8/8/8/8/R4K1R w KQ - 0 1", 1, "4k3/8/8/8/8/8/8/R4K1R w KQ -"},
        {"r5kr/8/8/8/8/8/8/4K3 b kq - 0 1", 1, "r5kr/8/8/8/8/8/8/4K3 b kq -"},
        {"4k3/8/8/8/8/8/8/R4K1R w - - 0 1", 0, "4k3/8/8/8/8/8/8/R4K1R w - -"},
        {"4k3/8/8/8/8/8/8/R1R1K3 w Q - 0 1", 0, "4k3/8/8/8/8/8/8/R1R1K3 w Q -"},
        {"4k3/8/8/8/8/8/8/R1R1K3 w C - 0 1", 1, "4k3/8/8/8/8/8/8/R1R1K3 w QC -"},
        {"4k3/8/8/8/8/8/8/R3K1RR w G - 0 1", 1, "4k3/8/8/8/8/8/8/R3K1RR w KG -"},
        {"r1r1k3/8/8/8/8/8/8/4K3 b c - 0 1", 1, "r1r1k3/8/8/8/8/8/8/4K3 b qc -"},
        {"1r2k1rr/8/8/8/8/8/8/1R2K1RR w GBgb - 0 1", 1, "1r2k1rr/8/8/8/8/8/8/1R2K1RR w KGQkgq -"},
    };
    for (const auto& f : faelle) {
        Stellung_t s, t;
        ASSERT_TRUE(liesFen(s, f.fen)) << f.fen;
        EXPECT_EQ(s.chess960, f.chess960) << f.fen;
        const std::string geschrieben = fenVon(s);
        EXPECT_EQ(geschrieben, f.geschrieben) << f.fen;
        ASSERT_TRUE(liesFen(t, geschrieben.c_str())) << geschrieben;
        EXPECT_EQ(t.farbe[Weiss].turmKurz, s.farbe[Weiss].turmKurz) << geschrieben;
        EXPECT_EQ(t.farbe[Weiss].turmLang, s.farbe[Weiss].turmLang) << geschrieben;
        EXPECT_EQ(t.farbe[Schwarz].turmLang, s.farbe[Schwarz].turmLang) << geschrieben;
    }
}

TEST(Fen, AcceptsAndRejects) {
    struct Fall {
        const char* fen;
        bool gut;
        int rochade;  // expected flags when accepted
        int ep;       // expected en-passant square when accepted
    } faelle[] = {
        {"8/8/8/8/8/8/8/8 w - -", false, 0, 0},                               // no kings
        {"4k3/8/8/8/8/8/8/4K3 w - -", true, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3/8 w - -", false, 0, 0},                         // nine ranks
        {"4k3/8/4K3 w - -", false, 0, 0},                                    // three ranks
        {"4k3/8/8/8/8/8/4K3 w - -", false, 0, 0},                             // seven ranks
        {"4k3/8/8/8/8/8/8/4K3/ w - -", false, 0, 0},                          // an empty ninth rank
        {"4k3/9/8/8/8/8/8/4K3 w - -", false, 0, 0},                           // advance past file h
        {"4k3/8/8/8/8/8/8/4K4 w - -", false, 0, 0},                           // nine squares
        {"4k3/8/8/8/8/8/8/4K2 w - -", false, 0, 0},                           // a last rank of seven
        {"4k3/8/8/8/8/8/8/P3K3 w - -", false, 0, 0},                          // pawn on the first rank
        {"4k2p/8/8/8/8/8/8/4K3 w - -", false, 0, 0},                          // pawn on the last rank
        {"4k3/8/8/8/8/8/8/4K2p b - -", false, 0, 0},                          // black pawn on the first rank
        {"4k3/8/8/8/8/8/8/4KK2 w - -", false, 0, 0},                          // two white kings
        {"4k3/8/8/8/8/8/8/4K3 x - -", false, 0, 0},                           // side
        {"4k3/8/8/8/8/8/8/4K3 w - e3", false, 0, 0},                          // e3 with white to move
        {"4k3/8/8/4pP2/8/8/8/4K3 w - e6", true, 0, 20},                      // real en passant
        {"4k3/8/8/5P2/8/8/8/4K3 w - e6", true, 0, 0},                         // no pawn could have moved
        {"4k3/8/8/3P4/8/8/8/4K3 w - e6", true, 0, 0},                         // no attacker, no victim
        {"4k3/4p3/8/4pP2/8/8/8/4K3 w - e6", true, 0, 0},                      // origin square occupied
        {"4k3/8/8/8/4K3/8/8/7R w K -", true, 0, 0},                           // king off its back rank
        {"r3k1r1/8/8/8/8/8/8/R3K2R w KQkq -", false, 0, 0},                   // rooks on different files
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", true, 15, 0},
        {"4k3/8/8/8/8/8/8/4K3 w K -", false, 0, 0},                           // right without a rook
        {"4k3/8/8/8/8/8/4r3/4K3 b - -", false, 0, 0},                         // side not to move in check
        {"4k3/8/8/8/8/8/8/4K3 w - - -5 1", true, 0, 0},                       // negative clock
        {"PPPPPPPP/PPPPPPPP/PPPPPPPP/8/8/8/8/k6K w - -", false, 0, 0},       // too many pieces
        {"k7/8/8/8/8/8/8/QQQQQQQQ w - -", false, 0, 0},                       // white king missing
        {"6bk/6pp/8/8/8/8/QQQQQQQQ/QK6 w - -", true, 0, 0},                    // nine queens
        {"6bk/6pp/8/8/8/8/QQQQQQQQ/QQK5 w - -", false, 0, 0},                  // ten queens
        {"6bk/6pp/8/8/8/P7/QQQQQQQQ/Q1K5 w - -", false, 0, 0},                // nine queens and a pawn to promote
        {"6bk/6pp/8/8/8/P7/QQQQQQQQ/2K5 w - -", true, 0, 0},
        {"bqnb1rkr/RPRBR1pR/bRqRK1pR/RqRR w HF -", false, 0, 0},               // ten rooks and a pawn
        {"7k/PP5p/8/8/8/RR6/8/KRRRRRR1 w - -", true, 0, 0},                    // eight rooks, two pawns
    };
    for (const auto& f : faelle) {
        Partie_t p;
        Knoteninfo_t k;
        const bool gut = setzePartie(p, k, f.fen);
        EXPECT_EQ(gut, f.gut) << f.fen;
        if (gut) {
            EXPECT_EQ(p.stellung.rochade, f.rochade) << f.fen;
            EXPECT_EQ(p.stellung.epFeld, f.ep) << f.fen;
            EXPECT_GE(p.historienLaenge, 1) << f.fen;
        }
    }
}

TEST(Fen, HalfMoveClockGivesHistoryLength) {
    struct Fall {
        const char* rest;
        int laenge;
    } faelle[] = {{"", 1}, {" 0 1", 1}, {" 7 30", 8}, {" 99 80", 100}, {" 100 80", 1}, {" 250", 1}, {" -3", 1},
                  {" 99999999999999999999", 1}};
    for (const auto& f : faelle) {
        Partie_t p;
        Knoteninfo_t k;
        const std::string fen = std::string("4k3/8/8/8/8/8/8/4K3 w - -") + f.rest;
        ASSERT_TRUE(setzePartie(p, k, fen.c_str())) << fen;
        EXPECT_EQ(p.historienLaenge, f.laenge) << fen;
        EXPECT_EQ(p.historie[p.historienLaenge - 1], k.schluessel) << fen;
    }
}

TEST(Fen, Chess960StartPositions) {
    struct Fall {
        unsigned n;
        const char* reihe;
    } faelle[] = {{0, "bbqnnrkr"}, {518, "rnbqkbnr"}, {959, "rkrnnqbb"}, {1478, "rnbqkbnr"}};
    for (const auto& f : faelle) {
        char fen[100];
        fen960(f.n, fen);
        EXPECT_EQ(std::string(fen).substr(0, 8), f.reihe) << f.n;
        Partie_t p;
        Knoteninfo_t k;
        setzePartie960(p, k, f.n);
        EXPECT_EQ(p.stellung.rochade, 15);
        EXPECT_EQ(p.stellung.chess960, f.n % 960 == 518 ? 0 : 1) << f.n;
    }
    // Every start position is legal and mirror-consistent.
    for (unsigned n = 0; n < 960; ++n) {
        Partie_t p;
        Knoteninfo_t k;
        char fen[100];
        fen960(n, fen);
        ASSERT_TRUE(setzePartie(p, k, fen)) << fen;
        EXPECT_EQ(p.stellung.farbe[0].turmKurz ^ 56, p.stellung.farbe[1].turmKurz);
    }
}
