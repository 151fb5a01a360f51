// Coordinate notation both ways, SAN reading and root move lists.
#include <gtest/gtest.h>

#include <string>

#include "board/angriffe.h"
#include "board/notation.h"
#include "tests/board/brett_hilfe.h"

namespace {

// The writer fills a local buffer, and returning std::string copies the text out before that
// buffer goes away.
std::string koordinate(const Stellung_t& s, Zug z) {
    char puffer[8];
    return schreibeZug(s, z, puffer);
}

// Our own SAN writer, only to drive the reader: minimal disambiguation,
// "x" for captures, "=Q" for promotions, "+"/"#" suffixes.
std::string san(Stellung_t& s, const Knoteninfo_t& k, Zug z) {
    // Squares count from a8 = 0 along each rank to h1 = 63, so the low three bits are the file and
    // 8 minus the upper bits is the rank: 60 gives file 4 and row 7, which is e1.
    const int art = zugArt(z), von = zugVon(z), nach = zugNach(z);
    std::string t;
    if (art == ArtRochade) {
        // A castling move stores the square the king lands on, not the rook's. File 6 (g) is
        // therefore the short side, even in Chess960.
        t = (nach & 7) == 6 ? "O-O" : "O-O-O";
    } else {
        // The target square of an en-passant capture is empty, so looking for an enemy piece there
        // would miss the "x".
        const bool schlag = ((s.farbe[1 - s.amZug].bb[0] >> nach) & 1) || art == ArtEnPassant;
        const int typ = figurAuf(s, s.amZug, von);
        // A capturing pawn always names its file. That is enough to tell it apart, since two pawns
        // that can take on one square stand on different files.
        if (typ == Bauer) {
            if (schlag) t += char('a' + (von & 7));
        } else {
            t += " PNBRQK"[typ];
            // Other legal moves of the same piece type to the same square.
            Zug zuege[MaxZuege];
            // The generated list can hold moves that leave the own king in check. The istLegal
            // test below drops them, so a pinned twin forces no disambiguation.
            Zug* ende = erzeugeAlleZuege(s, k, zuege);
            bool andere = false, gleicheLinie = false, gleicheReihe = false;
            for (Zug* p = zuege; p != ende; ++p)
                if (zugNach(*p) == nach && zugVon(*p) != von && figurAuf(s, s.amZug, zugVon(*p)) == typ &&
                    zugArt(*p) != ArtRochade && istLegal(s, k, *p)) {
                    andere = true;
                    gleicheLinie |= (zugVon(*p) & 7) == (von & 7);
                    gleicheReihe |= (zugVon(*p) >> 3) == (von >> 3);
                }
            // The file is preferred, and the rank replaces it when a rival shares the file.
            // Knights on g1 and g5 going to f3 give "N1f3". With rivals on both the file and the
            // rank, both are written: queens on a1, a3 and c1 going to c3 give "Qa1c3" for the
            // first.
            if (andere && (!gleicheLinie || gleicheReihe)) t += char('a' + (von & 7));
            if (andere && gleicheLinie) t += char('8' - (von >> 3));
        }
        if (schlag) t += 'x';
        t += char('a' + (nach & 7));
        t += char('8' - (nach >> 3));
        // Indexing by the difference relies on the promotion kinds being consecutive in the order
        // knight, bishop, rook, queen.
        if (istUmwandlung(z)) t += std::string("=") + "NBRQ"[art - ArtUmwSpringer];
    }
    // The move is played on a copy, so the caller's position stays untouched and nothing has to be
    // taken back. Being in check is tested before replies are counted, so stalemate gets no
    // suffix.
    Stellung_t kopie = s;
    Knoteninfo_t neu;
    Ruecknahme_t r;
    if (macheZug(kopie, k, neu, z, r) && imSchach(kopie, neu)) t += zaehleLegaleZuege(kopie, neu) ? "+" : "#";
    return t;
}

// Sets up a fresh game for each text. The result is 0 when the reader refuses the text, which is
// what SanEdgeCases tests for.
Zug liesIn(const char* fen, const char* text) {
    Partie_t p;
    Knoteninfo_t k;
    EXPECT_TRUE(setzePartie(p, k, fen)) << fen;
    return liesSan(p.stellung, k, text);
}

}  // namespace

TEST(Notation, SanOfEveryLegalMoveInTheSuites) {
    for (const char* datei : {"standard.epd", "fischer.epd"})
        for (const auto& e : ladeEpd(datei)) {
            Partie_t p;
            Knoteninfo_t k;
            ASSERT_TRUE(setzePartie(p, k, e.fen.c_str()));
            Zug zuege[MaxZuege];
            Zug* ende = erzeugeAlleZuege(p.stellung, k, zuege);
            for (Zug* z = zuege; z != ende; ++z) {
                // san() and the readers are only checked on legal moves, so the generator's
                // illegal candidates are skipped here.
                if (!istLegal(p.stellung, k, *z)) continue;
                const std::string text = san(p.stellung, k, *z);
                // The whole move code is compared, so the kind of move must match as well as the
                // two squares.
                EXPECT_EQ(liesSan(p.stellung, k, text.c_str()), *z) << e.fen << " " << text;
                // Coordinates read back to the same move.
                EXPECT_EQ(liesZug(p.stellung, koordinate(p.stellung, *z).c_str()), *z) << e.fen << " " << text;
            }
        }
}

TEST(Notation, SanEdgeCases) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    const char* epStellung = "4k3/8/8/3pP3/8/8/8/4K3 w - d6";
    const char* zweiSpringer = "4k3/8/8/8/8/8/8/1N2K1N1 w - -";
    const char* dame = "3rk3/8/8/8/8/8/8/3QK3 w - -";
    const char* laeufer = "4k3/8/8/8/8/8/8/4KB2 w - -";
    // The rows fix how lenient the reader is. German piece letters (S, L, D) work beside the
    // English ones, and a missing check sign is tolerated (Qd7), but a sign that claims something
    // untrue is refused (Qd6+).
    struct Fall {
        const char* fen;
        const char* text;
        bool gut;
    } faelle[] = {
        {epStellung, "exd6 e.p.", true},
        {epStellung, "exd6", true},
        {epStellung, "exd6ep", true},
        {epStellung, "exd6 e.p. e.p.", false},   // second en-passant marker
        {epStellung, "e6", true},
        {zweiSpringer, "Nd2", true},
        {"4k3/8/8/8/8/8/8/1N2K1N1 w - -", "Nf3", true},
        {"4k3/8/8/8/8/8/8/N3K1N1 w - -", "Nb3", true},
        {"4k3/8/8/6N1/8/8/8/4K1N1 w - -", "Nf3", false},  // two knights reach f3
        {"4k3/8/8/6N1/8/8/8/4K1N1 w - -", "N1f3", true},
        {"4k3/8/8/6N1/8/8/8/4K1N1 w - -", "Ngf3", false},  // both on the g-file
        {"4k3/8/8/6N1/8/8/8/4K1N1 w - -", "Ng1f3", true},
        {dame, "Qxd8+", true},
        {dame, "Qxd8#", false},
        {dame, "Qd8+", false},                   // capture without x
        {"4k3/8/8/8/8/8/8/3QK3 w - -", "Qd6+", false},  // gives no check
        {"4k3/8/8/8/8/8/8/3QK3 w - -", "Qd7+", true},
        {"4k3/8/8/8/8/8/8/3QK3 w - -", "Qd7", true},
        {laeufer, "Bxc4", false},                // x onto an empty square
        {laeufer, "Bc4", true},
        {laeufer, "Lc4!?", true},
        {laeufer, "Bc4!!?", false},              // second annotation
        {laeufer, "Bc4++", false},               // no mate
        {laeufer, "Bc4+#", false},               // second check marker
        {start, "Nf3", true},
        {start, "Sf3", true},
        {start, "Ng1-f3", true},
        {start, "e4", true},
        {start, "e5", false},
        {start, "O-O", false},                   // no path
        {start, "Nf3junk", false},
        {start, "", false},
        {start, "N", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "O-O-O", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "0-0", true},
        {"r3k2r/8/8/8/8/8/8/R3K2R w kq -", "O-O", false},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", "o-o", false},
        {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b8=Q+", true},
        {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b8D", true},
        {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b8", false},
        {"4k3/1P6/8/8/8/8/8/4K3 w - -", "b8=K", false},
    };
    // Only acceptance is checked here, not which move was found; the suite test above compares the
    // moves themselves.
    for (const auto& f : faelle) EXPECT_EQ(liesIn(f.fen, f.text) != 0, f.gut) << f.fen << " '" << f.text << "'";
}

TEST(Notation, CoordinateReadingAndWriting) {
    Partie_t p;
    Knoteninfo_t k;
    // Black's king stands on e8, so the e7 pawn cannot really advance. liesZug still encodes e7e8,
    // which shows that a nonzero result does not mean a legal move.
    ASSERT_TRUE(setzePartie(p, k, "r3k2r/4P3/8/8/8/8/8/R3K2R w KQkq -"));
    const Stellung_t& s = p.stellung;
    EXPECT_EQ(liesZug(s, "e7e8"), kodiere(12, 4, ArtBauer));  // not in the move list: rejected by callers
    EXPECT_EQ(liesZug(s, "e7e8S"), kodiere(12, 4, ArtUmwSpringer));
    EXPECT_EQ(liesZug(s, "e7e8n"), kodiere(12, 4, ArtUmwSpringer));
    // The king's target square and the square of its own rook are both accepted as castling, and
    // both yield the same code: e1g1 and e1h1 end on 62, while e1a1 ends on 58 (c1), not 56.
    EXPECT_EQ(liesZug(s, "e1g1"), kodiere(60, 62, ArtRochade));
    EXPECT_EQ(liesZug(s, "e1h1"), kodiere(60, 62, ArtRochade));
    EXPECT_EQ(liesZug(s, "e1a1"), kodiere(60, 58, ArtRochade));
    EXPECT_EQ(liesZug(s, "  O-O-O"), kodiere(60, 58, ArtRochade));
    EXPECT_EQ(liesZug(s, "e1f1"), kodiere(60, 61, ArtKoenig));
    EXPECT_EQ(liesZug(s, "e8e7"), 0u);  // not the side to move
    EXPECT_EQ(liesZug(s, "i1a1"), 0u);
    EXPECT_EQ(liesZug(s, "e1e"), 0u);
    EXPECT_EQ(koordinate(s, 0), "0000");
    EXPECT_EQ(koordinate(s, kodiere(12, 4, ArtUmwDame)), "e7e8q");

    // Chess960 castling is written by how the position was set up.
    Stellung_t c;
    // This set-up and the next have the same pieces and differ only in the letters for the rights.
    // KQkq selects the O-O form, while file letters select king-to-rook squares, so a move coded
    // with target 58 (c1) is written e1b1.
    ASSERT_TRUE(liesFen(c, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w KQkq -"));
    EXPECT_EQ(koordinate(c, kodiere(60, 62, ArtRochade)), "O-O");
    EXPECT_EQ(koordinate(c, kodiere(60, 58, ArtRochade)), "O-O-O");
    ASSERT_TRUE(liesFen(c, "1r2k1r1/8/8/8/8/8/8/1R2K1R1 w GBgb -"));
    EXPECT_EQ(koordinate(c, kodiere(60, 62, ArtRochade)), "e1g1");
    EXPECT_EQ(koordinate(c, kodiere(60, 58, ArtRochade)), "e1b1");
    Stellung_t g;
    setzeGrundstellung(g);
    EXPECT_EQ(koordinate(g, kodiere(60, 62, ArtRochade)), "e1g1");
}

TEST(Notation, RootMoveLists) {
    Partie_t p;
    Knoteninfo_t k;
    // A null FEN sets up the normal start position, hence the 20 moves expected below.
    ASSERT_TRUE(setzePartie(p, k, nullptr));
    Zug liste[MaxZuege];
    // The function returns the end of the list it wrote, so subtracting the start gives the count.
    // A null text selects every legal move.
    EXPECT_EQ(wurzelzugListe(p.stellung, k, nullptr, 0, liste, MaxZuege) - liste, 20);
    // Repeats are entered once, and "xx" ends the reading before g1f3, which leaves two moves.
    EXPECT_EQ(wurzelzugListe(p.stellung, k, "e2e4 d2d4 e2e4 e2e4 xx g1f3", 0, liste, MaxZuege) - liste, 2);
    // A well-formed but illegal move is only skipped and g1f3 still counts, unlike the unreadable
    // token in the next case.
    EXPECT_EQ(wurzelzugListe(p.stellung, k, "e2e4 e2e5 g1f3", 0, liste, MaxZuege) - liste, 2);  // e2e5 illegal
    EXPECT_EQ(wurzelzugListe(p.stellung, k, "e2e4 zz g1f3", 0, liste, MaxZuege) - liste, 1);    // reading stops
    // With the flag set, the named moves are excluded instead: 20 less e2e4 and d2d4 leaves 18.
    EXPECT_EQ(wurzelzugListe(p.stellung, k, "e2e4 e2e4 d2d4", 1, liste, MaxZuege) - liste, 18);
    EXPECT_EQ(wurzelzugListe(p.stellung, k, nullptr, 0, liste, 5) - liste, 5);  // never past the room given
    std::string viele;
    // Two thousand tokens naming just two moves check that repeats do not use up room in the list.
    for (int i = 0; i < 1000; ++i) viele += "g1f3 e2e4 ";
    EXPECT_EQ(wurzelzugListe(p.stellung, k, viele.c_str(), 0, liste, MaxZuege) - liste, 2);
}

TEST(Bewegung, GenerationOrderAndTables) {
    Partie_t p;
    Knoteninfo_t k;
    ASSERT_TRUE(setzePartie(p, k, nullptr));
    Zug zuege[MaxZuege];
    Zug* ende = erzeugeAlleZuege(p.stellung, k, zuege);
    std::string text;
    for (Zug* z = zuege; z != ende; ++z) text += koordinate(p.stellung, *z) + " ";
    // The exact order is compared, so any reordering in the generator fails here: double pawn
    // steps, then single steps, then knights, each from the a-file onwards.
    EXPECT_EQ(text,
              "a2a4 b2b4 c2c4 d2d4 e2e4 f2f4 g2g4 h2h4 a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 "
              "b1a3 b1c3 g1f3 g1h3 ");
    // Capture promotions before push promotions, queen first.
    ASSERT_TRUE(setzePartie(p, k, "1n2k3/P7/8/8/8/8/8/4K3 w - -"));
    ende = erzeugeAlleZuege(p.stellung, k, zuege);
    text.clear();
    // The pawn has four capture promotions and four by pushing. Stopping at eight leaves the king
    // moves out of the comparison.
    for (Zug* z = zuege; z != ende && z < zuege + 8; ++z) text += koordinate(p.stellung, *z) + " ";
    EXPECT_EQ(text, "a7b8q a7b8r a7b8b a7b8n a7a8q a7a8r a7a8b a7a8n ");
    // Double check: king moves only.
    ASSERT_TRUE(setzePartie(p, k, "4k3/8/8/8/8/5n2/3r4/R3K3 w - -"));
    ende = erzeugeAlleZuege(p.stellung, k, zuege);
    for (Zug* z = zuege; z != ende; ++z) EXPECT_EQ(zugArt(*z), ArtKoenig);

    // Table edge cases.
    EXPECT_EQ(zwischen(56, 7), 0x0002040810204000ULL);  // a1-h8: b2..g7
    EXPECT_EQ(zwischen(56, 41), 0u);                     // a1, b3 not aligned
    // For unaligned squares gerade is all ones while zwischen is empty, so as a mask the former
    // restricts nothing.
    EXPECT_EQ(gerade(56, 41), ~0ULL);
    // Unlike zwischen, the full line includes both given squares, here bits 56 and 7.
    EXPECT_EQ(gerade(56, 7), 0x0102040810204080ULL);
    EXPECT_EQ(bits::popcount(turmAngriffe(56, 0)), 14);
    // A rook on d4 with a blocker on d6: the blocker's own square is attacked, d7 and d8 behind it
    // are not, and the way down to d1 stays open.
    EXPECT_EQ(turmAngriffe(35, bit(19)) & (LinieA << 3), bit(19) | bit(27) | bit(43) | bit(51) | bit(59));
    // Bit 63 is set as well, so the lower of two bits must win; at i = 63 the two coincide.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(bits::lsb(bit(i) | bit(63)), i);
}

// The arguments are the side to move (1 for White), the white king, the black king and the pawn.
// XOR with 7 flips the file, so 44 (e3) becomes 43 (d3).
TEST(Bewegung, KingAndPawnAgainstKing) {
    // Weak king in front of the pawn with the opposition: draw.
    EXPECT_EQ(kpk(1, 44, 20, 36), -1);  // Ke3, Pe4, Ke6, white to move
    // Pawn on the seventh, promotion square free, defender far away: a short win.
    const int d = kpk(1, 56, 39, 12);  // Ka1, Pe7, Kh5
    // A draw is reported as -1, so the lower bound rules it out and the upper one keeps the win
    // short.
    EXPECT_GE(d, 1);
    EXPECT_LE(d, 3);
    // Mirrored files give the same answer.
    EXPECT_EQ(kpk(0, 44 ^ 7, 20 ^ 7, 36 ^ 7), kpk(0, 44, 20, 36));
}
