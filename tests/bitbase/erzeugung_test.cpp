// Created bitbases checked against independent knowledge: the rules of KDK
// and KTK, the board's KPK table, the move generator of the board; plus the
// agreement of single- and multi-threaded creation.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bitbase/cache.h"
#include "bitbase/codec.h"
#include "bitbase/erzeugung.h"
#include "board/angriffe.h"
#include "board/stellung.h"
#include "board/zug.h"
#include "board/zugmachen.h"
#include "tests/bitbase/bb_hilfe.h"

namespace {

const std::vector<const char*> DreiSteine = {"KDK", "KTK", "KLK", "KSK", "KBK", "KKD", "KKT", "KKL", "KKS", "KKB"};

struct Figur_t {
    int farbe, typ, feld;
};

// A board position from pieces; false when two share a square.
bool baue(Stellung_t& s, const std::vector<Figur_t>& figuren, int amZug) {
    s = Stellung_t{};
    s.amZug = amZug;
    for (const Figur_t& f : figuren) {
        if ((s.farbe[0].bb[0] | s.farbe[1].bb[0]) & bit(f.feld))
            return false;
        s.farbe[f.farbe].bb[0] |= bit(f.feld);
        s.farbe[f.farbe].bb[f.typ] |= bit(f.feld);
    }
    baueListen(s);
    return true;
}

// Legal: the side not to move is not in check, kings apart.
bool legal(const Stellung_t& s) {
    const Bitboard belegt = s.farbe[0].bb[0] | s.farbe[1].bb[0];
    const int anderer = 1 - s.amZug;
    return !feldAngegriffen(s, belegt, s.farbe[anderer].koenig(), s.amZug);
}

struct Lage_t {
    bool patt = false, matt = false, schlagen = false;
};

// What the side to move can do, from the board's own move generator.
Lage_t lage(Stellung_t& s) {
    Knoteninfo_t k;
    berechneKnoteninfo(s, k);
    Lage_t l;
    int ergebnis = 0;
    if (partieEnde(s, k, ergebnis)) {
        l.patt = ergebnis == 0;
        l.matt = ergebnis != 0;
        return l;
    }
    Zug zuege[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, zuege);
    const Bitboard gegner = s.farbe[1 - s.amZug].bb[0];
    for (Zug* z = zuege; z < ende; ++z) {
        if (!(gegner & bit(zugNach(*z))))
            continue;
        Knoteninfo_t neu;
        Ruecknahme_t r;
        if (versucheZug(s, k, neu, *z, r)) {
            nimmZurueck(r);
            l.schlagen = true;
        }
    }
    return l;
}

BitbaseCache_t& cache() {
    static BitbaseCache_t c(8 << 20);
    static const bool pfad = [] {
        c.setzePfad(testVerzeichnis().c_str());
        return true;
    }();
    (void)pfad;
    return c;
}

// KDK and KTK: with the strong side to move every position is a win; with
// the lone king to move exactly stalemates and captures of the undefended
// piece save it.
TEST(BitbaseErzeugung, KDKUndKTKNachRegel) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    for (int typ : {Dame, Turm}) {
        int geprueft = 0;
        for (int wk = 0; wk < 64; ++wk)
            for (int p = 0; p < 64; ++p)
                for (int sk = 0; sk < 64; ++sk)
                    for (int amZug = 0; amZug < 2; ++amZug) {
                        Stellung_t s;
                        if (!baue(s, {{0, Koenig, wk}, {0, typ, p}, {1, Koenig, sk}}, amZug) ||
                            (koenigAngriffe(wk) & bit(sk)) || !legal(s))
                            continue;
                        int e = 99;
                        ASSERT_EQ(cache().sondiere(s, false, e), 1);
                        int soll = 1;
                        if (amZug == 1) {
                            const Lage_t l = lage(s);
                            soll = l.patt || l.schlagen ? 0 : 1;
                        }
                        ASSERT_EQ(e, soll) << typ << " " << wk << " " << p << " " << sk << " " << amZug;
                        ++geprueft;
                    }
        EXPECT_GT(geprueft, 300000);
    }
}

// The board's KPK table judges "promotes safely", the bitbase plays on (the
// new queen or rook must still win in KDK or KTK). They could differ only
// where a safe promotion still fails to win or an unsafe one still wins; in
// KPK there is no such position, so the two agree everywhere.
TEST(BitbaseErzeugung, KBKGegenKpkTabelle) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    int geprueft = 0;
    std::vector<std::tuple<int, int, int, int, int, int>> abweichungen;
    for (int p = 8; p < 56; ++p)
        for (int wk = 0; wk < 64; ++wk)
            for (int sk = 0; sk < 64; ++sk)
                for (int amZug = 0; amZug < 2; ++amZug) {
                    Stellung_t s;
                    if (!baue(s, {{0, Koenig, wk}, {0, Bauer, p}, {1, Koenig, sk}}, amZug) ||
                        (koenigAngriffe(wk) & bit(sk)) || !legal(s))
                        continue;
                    int e = 99;
                    ASSERT_EQ(cache().sondiere(s, false, e), 1);
                    const int tabelle = kpk(amZug == 0, wk, sk, p) >= 0 ? 1 : 0;
                    ++geprueft;
                    if (tabelle != e)
                        abweichungen.emplace_back(p, wk, sk, amZug, tabelle, e);
                }
    EXPECT_GT(geprueft, 300000);
    for (const auto& [p, wk, sk, amZug, tabelle, e] : abweichungen)
        ADD_FAILURE() << "pawn " << p << " wk " << wk << " bk " << sk << " stm " << amZug << ": table " << tabelle
                      << ", bitbase " << e;
}

TEST(BitbaseErzeugung, LeichteFigurGewinntNie) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    for (const char* name : {"KLK", "KSK", "KKD", "KKB"}) {
        std::ifstream f(testVerzeichnis() + "/" + name + ".qbb", std::ios::binary);
        const std::vector<std::uint8_t> d{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
        BitbaseStellung_t b;
        ASSERT_TRUE(ausName(b, name));
        ASSERT_EQ(d.size(), b.n / 4096 * 5) << name;  // only uniform entries, no data
        for (std::size_t j = 0; j < d.size(); j += 5)
            ASSERT_TRUE(d[j] == 0 && d[j + 1] == 0xff && d[j + 2] == 0xff && d[j + 3] == 0xff && d[j + 4] == 0);
    }
}

// A fresh cache reads the bits that the writer was given.
TEST(BitbaseErzeugung, FrischerCacheLiestGeschriebeneBits) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    for (const char* name : {"KBK", "KTK"}) {
        std::vector<std::uint8_t> z;
        ASSERT_TRUE(imVerzeichnis(testVerzeichnis(), [&] { return berechneBitbase(name, 1, z); }));
        BitbaseCache_t c(1 << 20);
        c.setzePfad(testVerzeichnis().c_str());
        BitbaseStellung_t b;
        ASSERT_TRUE(ausName(b, name));
        for (std::uint64_t i = 0; i < b.n; ++i) {
            const int s = zustand(z, i);
            if (s != 0) {
                ASSERT_EQ(c.liesBit(name, i, false), s == 3 ? 1 : 0) << name << " " << i;
            }
        }
    }
}

TEST(BitbaseErzeugung, ZweiThreadsGebenDieselbeDatei) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    for (const char* name : {"KBK", "KTK"}) {
        std::vector<std::uint8_t> eins, zwei;
        ASSERT_TRUE(imVerzeichnis(testVerzeichnis(), [&] { return berechneBitbase(name, 1, eins); }));
        ASSERT_TRUE(imVerzeichnis(testVerzeichnis(), [&] { return berechneBitbase(name, 2, zwei); }));
        ASSERT_EQ(eins.size(), zwei.size());
        // States 1 and 2 both mean "no win"; everything written must agree.
        for (std::size_t i = 0; i < eins.size() * 4; ++i) {
            const int a = zustand(eins, i), b = zustand(zwei, i);
            ASSERT_EQ(a == 3, b == 3) << name << " " << i;
            ASSERT_EQ(a == 0, b == 0) << name << " " << i;
        }
        std::vector<std::uint8_t> k1 = eins, k2 = zwei;
        const std::string d1 = testVerzeichnis() + "/eins.qbb", d2 = testVerzeichnis() + "/zwei.qbb";
        ASSERT_TRUE(schreibeBitbase(d1.c_str(), k1.data(), k1.size()));
        ASSERT_TRUE(schreibeBitbase(d2.c_str(), k2.data(), k2.size()));
        std::ifstream f1(d1, std::ios::binary), f2(d2, std::ios::binary);
        const std::string s1{std::istreambuf_iterator<char>(f1), {}}, s2{std::istreambuf_iterator<char>(f2), {}};
        EXPECT_EQ(s1, s2) << name;
    }
}

TEST(BitbaseErzeugung, FehlendeKleinereBitbase) {
    const std::string leer = neuerTestOrdner("leer");
    std::vector<std::uint8_t> z;
    EXPECT_FALSE(imVerzeichnis(leer, [&] { return erzeugeBitbase("KDKT", 1); }));
    EXPECT_FALSE(imVerzeichnis(leer, [&] { return erzeugeBitbase("KDKT", 2); }));
    std::FILE* f = std::fopen((leer + "/KDKT.qbb").c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f)
        std::fclose(f);
}

// A promotion reads the bitbase of the promoted material: without KDK, KBK
// must fail, not count the queen promotions as no win.
TEST(BitbaseErzeugung, FehlendeBitbaseEinerUmwandlung) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    const std::string ordner = neuerTestOrdner("ohne-kdk");
    for (const char* name : {"KTK", "KLK", "KSK"})
        ASSERT_EQ(symlink((testVerzeichnis() + "/" + name + ".qbb").c_str(),
                          (ordner + "/" + name + ".qbb").c_str()),
                  0);
    EXPECT_FALSE(imVerzeichnis(ordner, [&] { return erzeugeBitbase("KBK", 1); }));
    std::FILE* f = std::fopen((ordner + "/KBK.qbb").c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f)
        std::fclose(f);
}

// Moves on the bitbase record agree with the board's move generator.
TEST(BitbaseErzeugung, ZuegeWieDasBrett) {
    BitbaseStellung_t b;
    ASSERT_TRUE(ausName(b, "KTKB"));
    int geprueft = 0;
    for (std::uint64_t i = 0; i < b.n; i += 997) {
        setzeIndex(b, i);
        if (!istLegal(b) || index(b) != i)
            continue;
        bool abwesende = false;
        std::vector<Figur_t> figuren;
        for (int j = 0; j < b.steinzahl(); ++j) {
            abwesende |= abwesend(b.steine[j]);
            figuren.push_back({b.seite(j), b.steine[j].typ, b.steine[j].feld});
        }
        if (abwesende)
            continue;
        bool letzte = false;
        for (const Figur_t& f : figuren)
            letzte |= f.typ == Bauer && (f.feld < 8 || f.feld >= 56);
        if (letzte)
            continue;  // the board promotes, the bitbase record keeps the pawn
        Stellung_t s;
        ASSERT_TRUE(baue(s, figuren, b.amZug));
        s.epFeld = std::uint8_t(b.epFeld >= 0 ? b.epFeld : 0);
        Knoteninfo_t k;
        berechneKnoteninfo(s, k);
        Zug zuege[MaxZuege];
        std::set<std::pair<int, int>> brett, bitbase;
        for (Zug* z = zuege, *ende = erzeugeAlleZuege(s, k, zuege); z < ende; ++z) {
            Knoteninfo_t neu;
            Ruecknahme_t r;
            if (versucheZug(s, k, neu, *z, r)) {
                nimmZurueck(r);
                brett.insert({zugVon(*z), zugNach(*z)});
            }
        }
        BitbaseZug_t bz[BitbaseMaxZuege];
        const int n = erzeugeBitbaseZuege(b, bz);
        for (int j = 0; j < n; ++j) {
            macheBitbaseZug(b, bz[j]);
            const bool ok = istLegal(b) || (b.epFeld >= 0 && [&] {
                // A double step without a capturer records no en-passant square on the board.
                BitbaseStellung_t c = b;
                c.epFeld = BitbaseKeinEp;
                return istLegal(c);
            }());
            nimmBitbaseZug(b, bz[j]);
            if (ok)
                bitbase.insert({bz[j].von, bz[j].nach});
        }
        ASSERT_EQ(brett, bitbase) << i;
        ++geprueft;
    }
    EXPECT_GT(geprueft, 1000);
}

// Taking back a move finds every position without an en-passant right that
// reaches a position by a move: double steps, moves to the last row and
// captures (by the un-captures) included. The creation finds its wins by
// taking moves back alone, so a missing predecessor would lose wins.
TEST(BitbaseErzeugung, RueckzuegeFindenJedenVorgaenger) {
    for (const char* name : {"KBK", "KSKB", "KBKB", "KTKB"}) {
        BitbaseStellung_t p, s, t;
        ASSERT_TRUE(ausName(p, name));
        t = p;
        int geprueft = 0;
        const std::uint64_t schritt = p.n > (1u << 20) ? 7 : 1;  // every index of the three-piece name
        for (std::uint64_t i = 0; i < p.n; i += schritt) {
            setzeIndex(p, i);
            if (!istLegal(p) || index(p) != i || p.epFeld >= 0)
                continue;
            bool unvollstaendig = false;
            for (int j = 0; j < p.steinzahl(); ++j)
                unvollstaendig |= abwesend(p.steine[j]) ||
                                  (p.steine[j].typ == Bauer && (p.steine[j].feld < 8 || p.steine[j].feld >= 56));
            if (unvollstaendig)
                continue;
            BitbaseZug_t zuege[BitbaseMaxZuege], rueck[BitbaseMaxZuege];
            const int n = erzeugeBitbaseZuege(p, zuege);
            for (int j = 0; j < n; ++j) {
                s = p;
                macheBitbaseZug(s, zuege[j]);
                // A double step without a capturer leaves no en-passant right.
                BitbaseStellung_t ohneEp = s;
                ohneEp.epFeld = BitbaseKeinEp;
                if (!istLegal(s) && !istLegal(ohneEp))
                    continue;
                setzeIndex(t, index(s));
                const int m = zuege[j].geschlagen >= 0 ? erzeugeRueckschlaege(t, rueck) : erzeugeRueckzuege(t, rueck);
                bool gefunden = false;
                for (int r = 0; r < m && !gefunden; ++r) {
                    macheRueckzug(t, rueck[r]);
                    gefunden = index(t) == i;
                    nimmRueckzug(t, rueck[r]);
                }
                ASSERT_TRUE(gefunden) << name << " index " << i << ", move " << int(zuege[j].von) << "-"
                                      << int(zuege[j].nach);
                ++geprueft;
            }
        }
        EXPECT_GT(geprueft, 1000) << name;
    }
}

// Square from its name: "a8" is 0, "h1" 63.
int feld(const char* n) { return ('8' - n[1]) * 8 + (n[0] - 'a'); }

// Four-piece values a chess player knows. Every promotion of the pawn in
// KDKB has its file, as "make bitbases" would have made them.
const std::vector<const char*> VierSteine = {"KDKT", "KTKD", "KDKD", "KDKL", "KDKS", "KDKB"};

struct Figuren_t {
    const char* was;
    int typWeiss, typSchwarz;  // besides the kings
    const char *wk, *weiss, *sk, *schwarz;
    int amZug;
    int soll;
};

Stellung_t aufgebaut(const Figuren_t& f) {
    Stellung_t s;
    EXPECT_TRUE(baue(s,
                     {{0, Koenig, feld(f.wk)}, {0, f.typWeiss, feld(f.weiss)}, {1, Koenig, feld(f.sk)},
                      {1, f.typSchwarz, feld(f.schwarz)}},
                     f.amZug))
        << f.was;
    EXPECT_TRUE(legal(s)) << f.was;
    return s;
}

TEST(BitbaseErzeugung, VierSteineNachSchachwissen) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    ASSERT_TRUE(sorgeFuer(VierSteine, 2));

    // Queen against rook, both files: +1 white wins, 0 neither, -1 black wins.
    const Figuren_t dameGegenTurm[] = {
        {"the queen wins with the move", Dame, Turm, "c3", "d4", "e8", "h7", 0, 1},
        {"the queen wins with the rook to move", Dame, Turm, "c3", "d4", "e8", "h7", 1, 1},
        {"Rd1+ skewers king and queen", Dame, Turm, "d5", "d8", "a1", "h1", 1, -1},
        {"Rxd3+ Kxd3 leaves the bare kings", Dame, Turm, "d2", "d3", "h8", "d8", 1, 0},
    };
    for (const Figuren_t& f : dameGegenTurm) {
        Stellung_t s = aufgebaut(f);
        int e = 9;
        ASSERT_EQ(cache().sondiere(s, false, e), 1) << f.was;
        EXPECT_EQ(e, f.soll) << f.was;
    }

    // Queen against a pawn on its seventh rank: the centre pawn loses, the
    // bishop's pawn draws by the stalemate in the corner unless the white
    // king is near. Only the queen's file: 1 white wins, 0 not.
    const Figuren_t dameGegenBauer[] = {
        {"centre pawn, king far", Dame, Bauer, "h8", "g7", "c2", "d2", 0, 1},
        // Qe1+ Kb2 Qd2 Kb1 Qb4+ Ka1 Qc3+ Kb1 Qb3+ Ka1, and Qxc2 is stalemate.
        {"bishop's pawn, king far", Dame, Bauer, "h8", "h4", "b1", "c2", 0, 0},
        {"bishop's pawn, king near", Dame, Bauer, "d3", "g2", "b2", "c2", 1, 1},
        {"c1=Q, and the queens come off", Dame, Bauer, "d4", "h1", "b2", "c2", 1, 0},
        {"pawn far back", Dame, Bauer, "h8", "a1", "e4", "d5", 1, 1},
    };
    for (const Figuren_t& f : dameGegenBauer) {
        (void)aufgebaut(f);  // legal
        const int typen0[] = {Koenig, f.typWeiss, 0}, typen1[] = {Koenig, f.typSchwarz, 0};
        const int felder0[] = {feld(f.wk), feld(f.weiss)}, felder1[] = {feld(f.sk), feld(f.schwarz)};
        BitbaseStellung_t b;
        ASSERT_TRUE(ausListen(b, typen0, typen1, felder0, felder1, f.amZug, 0)) << f.was;
        EXPECT_STREQ(b.name, "KDKB");
        EXPECT_EQ(cache().liesBit(b.name, index(b), false), f.soll) << f.was;
    }
}

// Creation of 4-piece bitbases: single and two threads byte-identical, on a
// pawnless name and on one with pawns on both sides (en passant, scans).
// KBKB reads every promotion's bitbase, so all of them are made first.
TEST(BitbaseErzeugung, VierSteineZweiThreadsLong) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    std::vector<std::string> namen;
    for (const char* stark : {"D", "T", "L", "S"})
        for (const char* schwach : {"D", "T", "L", "S"})
            namen.push_back(std::string("K") + stark + "K" + schwach);
    for (const char* figur : {"D", "T", "L", "S"}) {
        namen.push_back(std::string("K") + figur + "KB");
        namen.push_back(std::string("KBK") + figur);
    }
    namen.push_back("KBKB");
    std::vector<const char*> zeiger;
    for (const std::string& n : namen)
        zeiger.push_back(n.c_str());
    ASSERT_TRUE(sorgeFuer(zeiger));
    for (const char* name : {"KDKT", "KBKB"}) {
        std::vector<std::uint8_t> eins, zwei;
        ASSERT_TRUE(imVerzeichnis(testVerzeichnis(), [&] { return berechneBitbase(name, 1, eins); }));
        ASSERT_TRUE(imVerzeichnis(testVerzeichnis(), [&] { return berechneBitbase(name, 2, zwei); }));
        ASSERT_EQ(eins.size(), zwei.size());
        for (std::size_t i = 0; i < eins.size() * 4; ++i)
            ASSERT_EQ(zustand(eins, i) == 3, zustand(zwei, i) == 3) << name << " " << i;
    }
}

// A full queue drops new wins, whose predecessors then never hear of them
// (nor count them down): the scans must still find every win, with one
// thread and with two, with pawns on one side and without, with a pair.
// The reference is made by the sweeps (no queue given), whose rounds here
// both look at predecessors and evaluate undecided positions, for either
// side.
TEST(BitbaseErzeugung, VolleQueueVerliertKeinenGewinn) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    ASSERT_TRUE(sorgeFuer({"KDKT", "KTKT", "KLKT", "KSKT"}));
    for (const char* name : {"KDKT", "KTKT", "KBKT", "KTTK"}) {
        std::vector<std::uint8_t> soll;
        ASSERT_TRUE(imVerzeichnis(testVerzeichnis(), [&] { return berechneBitbase(name, 1, soll); }));
        for (int threads : {1, 2}) {
            std::vector<std::uint8_t> klein;
            ASSERT_TRUE(imVerzeichnis(testVerzeichnis(), [&] { return berechneBitbase(name, threads, klein, 256); }));
            ASSERT_EQ(soll.size(), klein.size());
            for (std::size_t i = 0; i < soll.size() * 4; ++i)
                ASSERT_EQ(zustand(soll, i) == 3, zustand(klein, i) == 3) << name << " " << threads << " " << i;
        }
    }
}

// The marking takes the 64 squares of the lowest field's piece at once,
// with pawns too where they stand on one side (KBKT, KBKS): against the
// record's own functions index by index, a position is no position (state 0)
// exactly where it is invalid, illegal or not canonical, a mate is decided
// for the mating side, and a stalemate of side 1 is never side 0's win.
TEST(BitbaseErzeugung, MarkierungMitBauernJeIndex) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    ASSERT_TRUE(sorgeFuer({"KDKT", "KTKT", "KLKT", "KSKT", "KDKS", "KTKS", "KLKS", "KSKS"}));
    for (const char* name : {"KBKT", "KBKS"}) {
        std::vector<std::uint8_t> z;
        ASSERT_TRUE(imVerzeichnis(testVerzeichnis(), [&] { return berechneBitbase(name, 1, z); }));
        BitbaseStellung_t b;
        ASSERT_TRUE(ausName(b, name));
        int matt = 0, patt = 0;
        for (std::uint64_t i = 0; i < b.n; ++i) {
            setzeIndex(b, i);
            const bool stellung = !b.ungueltig() && istLegal(b) && istKanonisch(b, i);
            const int s = zustand(z, i);
            ASSERT_EQ(s != 0, stellung) << name << " " << i;
            bool voll = stellung;
            for (int j = 1; j < b.steinzahl() && voll; ++j)
                voll = !abwesend(b.steine[j]) && !(b.steine[j].typ == Bauer && (b.steine[j].feld >> 3) == 0);
            if (!voll)
                continue;
            BitbaseZug_t zuege[BitbaseMaxZuege];
            const int n = erzeugeBitbaseZuege(b, zuege);
            bool zug = false;
            for (int j = 0; j < n && !zug; ++j) {
                macheBitbaseZug(b, zuege[j]);
                zug = istLegal(b);
                nimmBitbaseZug(b, zuege[j]);
            }
            if (zug)
                continue;
            if (imBitbaseSchach(b)) {
                ASSERT_EQ(s, b.amZug == 0 ? 1 : 3) << name << " mate " << i;
                ++matt;
            } else {
                ASSERT_TRUE(b.amZug == 0 || s != 3) << name << " stalemate " << i;
                ++patt;
            }
        }
        // KBKT has 4,672 mates and 646 stalemates, KBKS 6 and 160.
        EXPECT_GT(matt, 5) << name << " " << patt;
        EXPECT_GT(patt, 5) << name << " " << matt;
    }
}

// A created file with a pair answers the same for either order of the pair
// in the board's piece list.
TEST(BitbaseErzeugung, PaarInJederReihenfolgeLong) {
    ASSERT_TRUE(sorgeFuer(DreiSteine));
    ASSERT_TRUE(sorgeFuer({"KTTK", "KKTT"}));
    std::mt19937 zufall(9);
    int geprueft = 0, gewinne = 0;
    while (geprueft < 50000) {
        const int wk = int(zufall() % 64), t1 = int(zufall() % 64), t2 = int(zufall() % 64), sk = int(zufall() % 64);
        Stellung_t s;
        if (!baue(s, {{0, Koenig, wk}, {0, Turm, t1}, {0, Turm, t2}, {1, Koenig, sk}}, int(zufall() & 1)) ||
            (koenigAngriffe(wk) & bit(sk)) || !legal(s))
            continue;
        int a = 9, b = 9;
        ASSERT_EQ(cache().sondiere(s, false, a), 1);
        std::swap(s.farbe[0].liste[Turm - 1][0], s.farbe[0].liste[Turm - 1][1]);
        ASSERT_EQ(cache().sondiere(s, false, b), 1);
        ASSERT_EQ(a, b) << wk << " " << t1 << " " << t2 << " " << sk;
        gewinne += a == 1;
        ++geprueft;
    }
    EXPECT_GT(gewinne, geprueft / 2);
}

}  // namespace
