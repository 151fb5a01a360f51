// The position index: sizes, fields, canonical round trips and, above all,
// independence from the order in which like pieces are listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>

#include "bitbase/erzeugung.h"
#include "bitbase/index.h"
#include "tests/bitbase/bb_hilfe.h"

namespace {

BitbaseStellung_t ausName(const char* name) {
    BitbaseStellung_t b;
    EXPECT_TRUE(::ausName(b, name)) << name;
    return b;
}

TEST(BitbaseIndex, GroessenDerNamen) {
    const std::pair<const char*, std::uint64_t> faelle[] = {
        {"KDK", 81920}, {"KBK", 262144}, {"KTTK", 2621440}, {"KBBK", 16777216}, {"KBBBK", (1ull << 30) / 2},
        {"KTKB", 16777216}, {"KSSKB", 64ull << 24 >> 1}, {"KTTTTK", 20ull << 30 >> 2}};
    for (const auto& [name, n] : faelle)
        EXPECT_EQ(ausName(name).n, n) << name;
}

TEST(BitbaseIndex, NamenPruefung) {
    for (const char* gut : {"KDK", "KKD", "KBKB", "KDTLSK", "KTTK"})
        EXPECT_TRUE(pruefeName(gut)) << gut;
    for (const char* schlecht : {"", "K", "KK", "KDKK", "DKK", "KDX", "KDTLSBK", "KDTLSKB", "kdk", "KDK "})
        EXPECT_FALSE(pruefeName(schlecht)) << schlecht;
}

TEST(BitbaseIndex, KoenigsfeldUndPaarcode) {
    BitbaseStellung_t b = ausName("KDK");
    b.steine[0].feld = 27;  // d5
    b.steine[1].feld = 5;
    b.steine[2].feld = 60;
    b.amZug = 1;
    EXPECT_EQ(index(b) >> 12, 19u);
    b.steine[0].feld = 0;
    b.amZug = 0;
    EXPECT_EQ(index(b) >> 12, 0u);
    EXPECT_EQ(paarCode(5, 9), 41);
    EXPECT_EQ(paarCode(9, 5), 41);
    EXPECT_EQ(paarCode(7, 7), 2016);
}

// The case that made the mend necessary: white Ka8, Ra7, Rh7, black Kd4.
TEST(BitbaseIndex, BeispielKTTKInBeidenReihenfolgen) {
    BitbaseStellung_t b = ausName("KTTK");
    const int felder[4] = {0, 8, 15, 35};
    for (int i = 0; i < 4; ++i)
        b.steine[i].feld = felder[i];
    const std::uint64_t aufsteigend = index(b);
    std::swap(b.steine[1].feld, b.steine[2].feld);
    EXPECT_EQ(index(b), aufsteigend);
    // The smaller of the two orientations: 7267 (102236 is its transposition).
    EXPECT_EQ(aufsteigend, 7267u);
    BitbaseStellung_t d = ausName("KTTK");
    setzeIndex(d, aufsteigend);
    EXPECT_EQ(index(d), aufsteigend);
}

// Every legal canonical position of a name: all eight board symmetries and
// every order of the like pieces give back its index.
// The default run takes one board symmetry per position (rotating), the long
// run all of them.
void pruefeReihenfolgen(const char* name, std::uint64_t anzahl, std::uint64_t seed, bool alleSymmetrien) {
    BitbaseStellung_t b = ausName(name);
    std::mt19937_64 zufall(seed);
    const bool alle = anzahl == 0;
    const std::uint64_t grenze = alle ? b.n : anzahl;
    std::uint64_t geprueft = 0;
    std::vector<int> gleiche;  // slots in runs of like pieces
    for (int i = 1; i < b.steinzahl(); ++i)
        if (b.paar[i])
            gleiche.push_back(i);
    for (std::uint64_t z = 0; z < grenze; ++z) {
        const std::uint64_t i = alle ? z : zufall() % b.n;
        setzeIndex(b, i);
        if (!istLegal(b) || index(b) != i)
            continue;
        ++geprueft;
        const int symmetrien = b.leitBauer < 0 ? 8 : 2;
        for (int k = alleSymmetrien ? 0 : int(geprueft % symmetrien); k < symmetrien; ++k) {
            BitbaseStellung_t c = abgebildet(b, k);
            // Reverse the order of each run of like pieces.
            for (int j = 1; j < c.steinzahl();) {
                int e = j + 1;
                while (e < c.steinzahl() && c.name[e] == c.name[j] && c.name[j] != 'K' && j != c.leitBauer)
                    ++e;
                std::reverse(c.steine + j, c.steine + e);
                j = e;
            }
            const BitbaseStellung_t d = abgebildet(b, k);
            ASSERT_EQ(index(d), i) << name << " symmetry " << k;
            ASSERT_EQ(index(c), i) << name << " reversed, symmetry " << k;
            if (!alleSymmetrien)
                break;
        }
    }
    EXPECT_GT(geprueft, grenze / 50) << name;
}

TEST(BitbaseIndex, ReihenfolgeGleicherFiguren) {
    for (const char* name : {"KTTK", "KSSK", "KLLK"})
        pruefeReihenfolgen(name, 0, 1, false);
    pruefeReihenfolgen("KTTKS", 300000, 4, false);
    pruefeReihenfolgen("KSSKB", 200000, 5, false);
}

TEST(BitbaseIndex, ReihenfolgeGleicherFigurenLong) {
    for (const char* name : {"KTTK", "KSSK", "KLLK"})
        pruefeReihenfolgen(name, 0, 1, true);
    pruefeReihenfolgen("KTTKS", 5000000, 4, true);
    pruefeReihenfolgen("KSSKB", 5000000, 5, true);
}

// Random positions (not only decoded ones): both orders give one index, and
// that index decodes to an image of the position.
TEST(BitbaseIndex, ZufallsstellungenKTTKS) {
    std::mt19937_64 zufall(6);
    const BitbaseStellung_t vorlage = ausName("KTTKS");
    int geprueft = 0;
    for (int z = 0; z < 300000; ++z) {
        BitbaseStellung_t b = vorlage;
        for (int i = 0; i < 5; ++i)
            b.steine[i].feld = int(zufall() % 64);
        b.amZug = int(zufall() & 1);
        if (!istLegal(b))
            continue;
        ++geprueft;
        const std::uint64_t i = index(b);
        BitbaseStellung_t c = b;
        std::swap(c.steine[1], c.steine[2]);
        ASSERT_EQ(index(c), i);
        BitbaseStellung_t d = b;
        setzeIndex(d, i);
        ASSERT_EQ(index(d), i);
        bool bild = false;
        for (int k = 0; k < 8 && !bild; ++k) {
            const BitbaseStellung_t e = abgebildet(b, k);
            bool gleich = e.amZug == d.amZug && e.steine[0].feld == d.steine[0].feld &&
                          e.steine[3].feld == d.steine[3].feld && e.steine[4].feld == d.steine[4].feld;
            const auto t = std::minmax(e.steine[1].feld, e.steine[2].feld);
            const auto u = std::minmax(d.steine[1].feld, d.steine[2].feld);
            bild = gleich && t == u;
        }
        ASSERT_TRUE(bild) << "index " << i;
    }
    EXPECT_GT(geprueft, 100000);
}

// Decode, and if the position is canonical and legal, encode gives i back;
// legal positions always have a canonical index.
void pruefeAlleIndizes(const char* name, std::uint64_t schritt = 1) {
    BitbaseStellung_t b = ausName(name);
    std::uint64_t kanonisch = 0;
    for (std::uint64_t i = 0; i < b.n; i += schritt) {
        setzeIndex(b, i);
        if (b.ungueltig() || !istLegal(b))
            continue;
        const std::uint64_t j = index(b);
        ASSERT_LT(j, b.n);
        BitbaseStellung_t c = b;
        setzeIndex(c, j);
        ASSERT_EQ(index(c), j) << name << " " << i;
        kanonisch += j == i;
    }
    EXPECT_GT(kanonisch, b.n / schritt / 8) << name;
}

// The creation's shortcut: istKanonisch agrees with the full index over
// every index, with like pairs (whose codes 2017 to 2047 repeat the captured
// pair), absent pieces, and with pawns.
TEST(BitbaseIndex, KanonischWieDerVolleIndex) {
    for (const char* name : {"KDK", "KTTK", "KLKSS", "KLKS", "KBKB"}) {
        BitbaseStellung_t b = ausName(name);
        for (std::uint64_t i = 0; i < b.n; ++i) {
            setzeIndex(b, i);
            if (b.ungueltig())
                continue;
            ASSERT_EQ(istKanonisch(b, i), index(b) == i) << name << " index " << i;
        }
    }
}

// The creation's short way to the index after a move or an un-move that
// captures nothing and sets no en-passant square: the same index as the
// full computation, for singles, like pairs, three like pieces, pawns on one
// or both sides, with side 0's king or the lead pawn moving (the symmetry
// changes) and without; the same for the short way without making the move
// (side 0's king on the diagonal included) and for the index by the layout.
// Every k-th index of each name.
TEST(BitbaseIndex, IndexNachZugWieDerVolle) {
    const std::pair<const char*, std::uint64_t> namen[] = {
        {"KTTK", 3},      {"KLKS", 3},      {"KBKB", 5},      {"KSKBB", 997},
        {"KTKTT", 9973},  {"KSSSK", 9973},  {"KBBKB", 9973},  {"KDTKT", 99991}};
    std::uint64_t diagonalGeprueft = 0;
    for (const auto& [name, schritt] : namen) {
        BitbaseStellung_t b = ausName(name);
        const IndexStellen_t st = indexStellen(b);
        BitbaseZug_t z[BitbaseMaxZuege];
        std::uint64_t geprueft = 0;
        for (std::uint64_t i = 0; i < b.n; i += schritt) {
            setzeIndex(b, i);
            if (b.ungueltig())
                continue;
            ASSERT_EQ(index(st, b), index(b)) << name << " index " << i;
            if (!istLegal(b) || index(b) != i || b.epFeld >= 0)
                continue;
            // The short way without making the move, where it is taken.
            const bool fest = symmetrieFest(b);
            const bool diagonal = !fest && aufDiagonale(st, b);
            const Diagonale_t d = diagonal ? diagonalFelder(st, b) : Diagonale_t{};
            auto schritt = [&](const BitbaseZug_t& zug) {
                return fest       ? indexNachSchritt(st, b, i, zug.slot, zug.nach)
                       : diagonal ? indexNachSchrittDiagonal(st, b, d, zug.slot, zug.nach)
                                  : KeinKurzerIndex;
            };
            const int n = erzeugeBitbaseZuege(b, z);
            for (int j = 0; j < n; ++j) {
                const std::uint64_t kurz = schritt(z[j]);
                macheBitbaseZug(b, z[j]);
                ASSERT_EQ(index(st, b), index(b)) << name << " index " << i << " move " << j;
                if (z[j].geschlagen < 0 && z[j].epNach < 0) {
                    ASSERT_EQ(indexNachZug(st, b, i, z[j].slot), index(b)) << name << " index " << i << " move " << j;
                    if (kurz != KeinKurzerIndex) {
                        ASSERT_EQ(kurz, index(b)) << name << " index " << i << " move " << j;
                        diagonalGeprueft += diagonal;
                    }
                    ++geprueft;
                }
                nimmBitbaseZug(b, z[j]);
            }
            const int r = erzeugeRueckzuege(b, z);
            for (int j = 0; j < r; ++j) {
                const std::uint64_t kurz = schritt(z[j]);
                macheRueckzug(b, z[j]);
                ASSERT_EQ(indexNachZug(st, b, i, z[j].slot), index(b)) << name << " index " << i << " un-move " << j;
                ASSERT_EQ(index(st, b), index(b)) << name << " index " << i << " un-move " << j;
                if (kurz != KeinKurzerIndex) {
                    ASSERT_EQ(kurz, index(b)) << name << " index " << i << " un-move " << j;
                    diagonalGeprueft += diagonal;
                }
                ++geprueft;
                nimmRueckzug(b, z[j]);
            }
        }
        EXPECT_GT(geprueft, 10000u) << name;
    }
    EXPECT_GT(diagonalGeprueft, 10000u);
}

TEST(BitbaseIndex, RundreiseKDKKTKKBK) {
    for (const char* name : {"KDK", "KTK", "KBK"})
        pruefeAlleIndizes(name);
}

TEST(BitbaseIndex, RundreiseKSKB) { pruefeAlleIndizes("KSKB", 13); }
TEST(BitbaseIndex, RundreiseKSKBLong) { pruefeAlleIndizes("KSKB"); }

TEST(BitbaseIndex, SpiegelungAnDerMittellinie) {
    std::mt19937_64 zufall(7);
    for (const char* name : {"KDK", "KTKB", "KBBK", "KSSKB"}) {
        BitbaseStellung_t b = ausName(name);
        int geprueft = 0;
        for (int z = 0; z < 20000; ++z) {
            setzeIndex(b, zufall() % b.n);
            if (!istLegal(b))
                continue;
            ++geprueft;
            EXPECT_EQ(index(abgebildet(b, 1)), index(b)) << name;
        }
        EXPECT_GT(geprueft, 100) << name;
    }
}

// En passant survives the round trip: white pawn e5, black pawn d5 just
// moved (ep d6), white to move.
TEST(BitbaseIndex, EnPassantRundreise) {
    BitbaseStellung_t b = ausName("KBKB");
    const int felder[4] = {62, 28, 6, 27};  // Kg1, e5, Kg8, d5
    for (int i = 0; i < 4; ++i)
        b.steine[i].feld = felder[i];
    b.epFeld = 19;  // d6
    ASSERT_TRUE(istLegal(b));
    const std::uint64_t i = index(b);
    BitbaseStellung_t ohne = b;
    ohne.epFeld = BitbaseKeinEp;
    EXPECT_NE(index(ohne), i);
    BitbaseStellung_t d = ausName("KBKB");
    setzeIndex(d, i);
    EXPECT_EQ(int(d.epFeld), 19 ^ 7);  // mirrored: the lead pawn stood on file e
    EXPECT_EQ(index(d), i);
    EXPECT_TRUE(istLegal(d));
}

TEST(BitbaseIndex, UngueltigeEnPassantMarke) {
    // KBBK: lead pawn slot 1; the second white pawn on row 0 column 7 with
    // white to move marks a capture towards column 8.
    BitbaseStellung_t b = ausName("KBBK");
    const std::uint64_t leit = 4 * 8 + 1 * 2 + 0;  // row 4, column 1, white to move
    const std::uint64_t i = ((leit << 6 | 62) << 6 | 7) << 6 | 20;
    setzeIndex(b, i);
    EXPECT_TRUE(b.ungueltig());
    // The same marker on column 6 is a capture from g5 of the pawn on h5:
    // without a black pawn there it is invalid too.
    setzeIndex(b, ((leit << 6 | 62) << 6 | 6) << 6 | 20);
    EXPECT_TRUE(b.ungueltig());
}

}  // namespace
