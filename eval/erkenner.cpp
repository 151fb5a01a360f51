/*
 * Matches positions of at most six pieces, kings included, against known endings and answers with
 * a full score, a correction or nothing. endspielErkenner chooses the case from piece counts alone
 * and hands the position to one formula. Formulas that take the stronger or pawn-owning side for
 * granted are written for White; the reversed case runs them on a colour-flipped position through
 * gespiegelt. Values are built from white's view and turned to the side to move just before they
 * are returned. No state is kept between calls.
 */
#include "eval/erkenner.h"

#include <cstdlib>

#include "board/angriffe.h"
#include "board/bits.h"
#include "eval/brett.h"
#include "eval/gewichte.h"
#include "eval/material.h"

using gewichte::KoenigRand;

namespace {

constexpr Bitboard Ecken = 0x8100000000000081ULL;
// Each corner with its two neighbours along the edge, twelve squares in all.
constexpr Bitboard Eckbereiche = 0xc3810000000081c3ULL;
constexpr Bitboard Rand = 0xff818181818181ffULL;
// Everything outside the central 4x4 block. Edge and corners lie inside this set, so the additions
// in randWert pile up.
constexpr Bitboard ZweiRinge = 0xffffc3c3c3c3ffffULL;
constexpr Bitboard HelleEcken = 0x8000000000000001ULL;   // a8, h1
constexpr Bitboard DunkleEcken = 0x0100000000000080ULL;  // a1, h8
constexpr int EckFelder[4] = {0, 7, 56, 63};

// Pawn-ending table by the white pawn's square.
constexpr int BauernEnde[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    -50,  -20,  -20,  -20,  -20,  -20,  -20,  -50,
    -100, -80,  -80,  -80,  -80,  -80,  -80,  -100, -150, -130, -130, -130, -130, -130, -130, -150,
    -200, -180, -180, -180, -180, -180, -180, -200, -250, -220, -220, -220, -220, -220, -220, -250,
    -250, -220, -220, -220, -220, -220, -220, -250, 0,    0,    0,    0,    0,    0,    0,    0,
};
// Rook-and-pawn table by the white pawn's square.
constexpr int TurmBauer[64] = {
    0,    0,    0,    0,    0,    0,    0,    0,    1700, 2300, 2400, 2400, 2400, 2400, 2300, 1700,
    1200, 1700, 1800, 1800, 1800, 1800, 1700, 1200, 800,  1300, 1500, 1400, 1500, 1400, 1300, 800,
    400,  1000, 1100, 1100, 1100, 1100, 1000, 400,  200,  350,  400,  400,  400,  400,  350,  200,
    200,  350,  400,  400,  400,  400,  350,  200,  0,    0,    0,    0,    0,    0,    0,    0,
};
// Blockade value by the row of the blocking knight.
constexpr int Blockade[8] = {0, 0, 550, 530, 510, 480, 410, 0};

constexpr int KpkBasis = 5900, KpkProZug = 16;  // 5900 = (queen + three rooks) / 4
constexpr int FalscherLaeufer = -1000;
constexpr int LaeuferSpringer = 2975 + 3129, LaeuferSpringerZuschlag = 15, LaeuferSpringerEcke = 60;
constexpr int PawnlessSchwelle = 3436, PawnlessZuschlag = 200, PawnlessAbzug = 1000;

// Row 0 is rank 8, so white pawns move towards smaller indices and black pawns towards larger
// ones.
inline int zeile(int f) { return f >> 3; }
inline int spalte(int f) { return f & 7; }
inline int chebyshev(int a, int b) {
    const int dc = std::abs(spalte(a) - spalte(b)), dr = std::abs(zeile(a) - zeile(b));
    return dc > dr ? dc : dr;
}
inline int manhattan(int a, int b) { return std::abs(spalte(a) - spalte(b)) + std::abs(zeile(a) - zeile(b)); }
// Twice the longer leg plus the shorter: two files and one row apart gives 5. Unlike chebyshev, it
// also falls when just the shorter leg shrinks.
inline int dist(int a, int b) {
    const int dc = std::abs(spalte(a) - spalte(b)), dr = std::abs(zeile(a) - zeile(b));
    return dc > dr ? 2 * dc + dr : 2 * dr + dc;
}
// 0 on light squares, 1 on dark ones: a8 gives 0, a1 gives (7 + 56) & 1 = 1.
inline int feldFarbe(int f) { return ((f >> 3) + f) & 1; }
inline int vorzeichen(const Stellung_t& s) { return s.amZug == Weiss ? 1 : -1; }

// Kind 2 with V from white's view, turned to the side to move's.
Erkennung_t ersetze(const Stellung_t& s, int v) { return {2, v * vorzeichen(s)}; }

// The king squares are copied, but w and sw refer into the position, so this must not outlive it.
struct Stueck_t {
    int wk, sk;  // kings
    const Farbblock_t& w;
    const Farbblock_t& sw;
    explicit Stueck_t(const Stellung_t& s)
        : wk(s.farbe[Weiss].koenig()), sk(s.farbe[Schwarz].koenig()), w(s.farbe[Weiss]), sw(s.farbe[Schwarz]) {}
};

// Scores by material difference plus king placement. Equal material is a flat 0, whatever the
// kings do.
Erkennung_t pawnless(const Stellung_t& s) {
    const Stueck_t p(s);
    int a = 0, b = 0;
    for (int typ = Bauer; typ <= Dame; ++typ) {
        a += materialNachAnzahl(typ, p.w.anzahl[typ]);
        b += materialNachAnzahl(typ, p.sw.anzahl[typ]);
    }
    int d = a - b;
    if (d == 0) return {2, 0};
    // A lead of 3436 or more gains 200; a smaller one loses 1000 and is halved, but never changes
    // sign. Queen against rook: 4972 becomes 5172. Queen against rook and bishop: 1843 becomes
    // 421.
    if (d > 0) d = d >= PawnlessSchwelle ? d + PawnlessZuschlag : ((d - PawnlessAbzug) / 2 > 0 ? (d - PawnlessAbzug) / 2 : 0);
    else d = d <= -PawnlessSchwelle ? d - PawnlessZuschlag : ((d + PawnlessAbzug) / 2 < 0 ? (d + PawnlessAbzug) / 2 : 0);
    // Rewards the stronger side for bringing the kings together; the edge table then favours the
    // side whose opponent's king stands nearer the rim.
    const int h = 5 - dist(p.wk, p.sk);
    const int v = (a > b ? d + 2 * h : d - 2 * h) + KoenigRand[p.sk] - KoenigRand[p.wk];
    return ersetze(s, v);
}

Erkennung_t kpk(const Stellung_t& s) {
    const Stueck_t p(s);
    // Each unit of d costs 16, so the search prefers smaller ones: d = 10 scores 5740. The result
    // -1 becomes 1, a trace that the later rounding leaves alone.
    const int d = ::kpk(s.amZug == Weiss, p.wk, p.sk, p.w.liste[Bauer - 1][0]);
    return ersetze(s, d == -1 ? 1 : KpkBasis - KpkProZug * d);
}

Erkennung_t falscherLaeufer(const Stellung_t& s) {
    const Stueck_t p(s);
    const int bauer = p.w.liste[Bauer - 1][0], laeufer = p.w.liste[Laeufer - 1][0];
    const int c = spalte(bauer);
    // The promotion square lies on row 0, so its colour is c & 1. A bishop of that colour, or a
    // pawn off the a and h files, needs no correction.
    if ((c != 0 && c != 7) || feldFarbe(laeufer) == (c & 1)) return {1, 0};
    // With the wrong bishop, a black king on the four squares around the promotion corner makes it
    // a draw; elsewhere the normal evaluation merely loses 1000.
    const bool inEcke = zeile(p.sk) <= 1 && (c == 0 ? spalte(p.sk) <= 1 : spalte(p.sk) >= 6);
    return inEcke ? ersetze(s, 1) : Erkennung_t{1, FalscherLaeufer * vorzeichen(s)};
}

// Material is left out on purpose of the sum: only king placement and the pawn's square count, so
// the score stays near a draw.
Erkennung_t bauerUndKoenige(const Stellung_t& s) {
    const Stueck_t p(s);
    const int b = p.w.liste[Bauer - 1][0];
    return ersetze(s, KoenigRand[p.sk] - KoenigRand[p.wk] + BauernEnde[b] + dist(b, p.sk) - dist(b, p.wk));
}

Erkennung_t turmUndBauer(const Stellung_t& s) {
    const Stueck_t p(s);
    int b = p.w.liste[Bauer - 1][0], wk = p.wk, sk = p.sk, r = p.sw.liste[Turm - 1][0];
    // Mirrors all four squares so that the pawn stands on files a-d; the file comparisons below
    // rely on it.
    if (spalte(b) >= 4) {
        b ^= 7;
        wk ^= 7;
        sk ^= 7;
        r ^= 7;
    }
    const int c = spalte(b);
    // Black's king waits on rank 7 or 8 of the pawn's file with the rook on rank 6: the known
    // third-rank defence, scored as a draw.
    if (zeile(sk) <= 1 && spalte(sk) == c && zeile(r) == 2) return ersetze(s, 1);
    int w = TurmBauer[b];
    if (zeile(r) + 3 < zeile(b)) w += 200;
    // The black king's target is the square before the pawn, moved one file towards the a-file if
    // the king is off the pawn's file. The c > 0 test stops it wrapping to the previous row.
    int ziel = b - 8;
    if (c > 0 && spalte(sk) != c) ziel -= 1;
    const int db = chebyshev(sk, ziel);
    // White's king is measured to rank 7 on the pawn's file; every step it is nearer than Black's
    // king to its own target is worth 4.
    const int dwc = std::abs(spalte(wk) - c), dwr = std::abs(zeile(wk) - 1);
    const int dw = dwc > dwr ? dwc : dwr;
    w += 4 * (db - dw);
    // The black rook is at least four files to the right while its king is on the pawn's file or
    // left of it.
    if (spalte(r) - c > 3 && c >= spalte(sk)) w -= 300;
    if (spalte(sk) == c && sk < b) w -= 100;
    if (s.amZug != Weiss) w -= 6;
    // The deductions may not turn the score against the side with the pawn; 1 is the floor.
    return ersetze(s, w <= 0 ? 1 : w);
}

// Two white knights against the king and a black pawn.
Erkennung_t zweiSpringer(const Stellung_t& s) {
    const Stueck_t p(s);
    const int b = p.sw.liste[Bauer - 1][0];
    int sperre = -1;
    for (int i = 0; i < 2; ++i) {
        const int n = p.w.liste[Springer - 1][i];
        // A black pawn moves to larger indices, so n > b means in front of it. The knight nearest
        // the pawn is kept.
        if (spalte(n) == spalte(b) && n > b && (sperre < 0 || n < sperre)) sperre = n;
    }
    int n = 1;
    if (sperre >= 0) {
        n = Blockade[zeile(sperre)];
        if (n > 1) {
            if (zeile(sperre) <= 3) n += 2300;
            else if (zeile(sperre) == 4 && spalte(sperre) != 1 && spalte(sperre) != 6) n += 1800;
            // Distances to the nearest corner, each measure taking its own nearest.
            if (!(Ecken & bit(p.sk))) {
                // In a corner both distances would be 0, hence the guard. Blocker on d5, black
                // king on e8: 530 + 2300 - 50 * 3 - 20 * 3 = 2620, before the distance between the
                // kings.
                int m = 99, c = 99;
                for (int e : EckFelder) {
                    if (manhattan(p.sk, e) < m) m = manhattan(p.sk, e);
                    if (chebyshev(p.sk, e) < c) c = chebyshev(p.sk, e);
                }
                n -= 50 * m + 20 * c;
            }
            n -= 2 * dist(p.sk, p.wk);
            return ersetze(s, n);
        }
    }
    if (Eckbereiche & bit(p.sk)) {
        // Reached without a blocker, or with one on rank 1. f holds the squares White's knights
        // and king leave unattacked, l the flight squares, g those grown by a step. Without flight
        // squares the count is 0; with one, the king's own square counts too unless it is
        // attacked.
        const Bitboard f = ~(springerAngriffe(p.w.liste[Springer - 1][0]) | springerAngriffe(p.w.liste[Springer - 1][1]) |
                             koenigAngriffe(p.wk));
        const Bitboard l = f & koenigAngriffe(p.sk);
        const Bitboard g = brett::wachse(l);
        if (bits::popcount(f & g) <= 1) n = 2750 - spalte(b);
    }
    return ersetze(s, n);
}

// Edge and ring bonuses add to the chosen base. With 5, 0, -4: corner 9, beside it 4, other edge
// squares 0, second ring -3, centre -4.
int randWert(int sk, int ecke, int eckbereich, int sonst) {
    int x = (Ecken & bit(sk)) ? ecke : (Eckbereiche & bit(sk)) ? eckbereich : sonst;
    if (Rand & bit(sk)) x += 3;
    if (ZweiRinge & bit(sk)) x += 1;
    return x;
}

// Grows quadratically up to 8 and then by 64 a step: 4 gives 448, 8 gives 1152, 9 gives 1216. Zero
// or less is a drawish 1.
int treppe(int x) {
    if (x <= 0) return 1;
    return (x < 8 ? x : 8) * 8 * (x + 10);
}

// White king, rook and minor piece against king and rook.
Erkennung_t turmUndLeichtfigur(const Stellung_t& s) {
    const Stueck_t p(s);
    int x = randWert(p.sk, 5, 0, -4);
    // The neighbourhoods overlap when the kings are at most two steps apart.
    if (koenigAngriffe(p.wk) & koenigAngriffe(p.sk)) x += 3;
    if (p.w.anzahl[Springer] && (Ecken & bit(p.w.liste[Springer - 1][0]))) x -= 1;
    if (s.amZug == Weiss) x += 1;
    return ersetze(s, treppe(x));
}

// White king and rook against king and minor piece.
Erkennung_t turmGegenLeichtfigur(const Stellung_t& s) {
    const Stueck_t p(s);
    int x = randWert(p.sk, 4, -1, -5);
    if (koenigAngriffe(p.wk) & koenigAngriffe(p.sk)) x += 3;
    int f;
    Bitboard reichweite;
    if (p.sw.anzahl[Springer]) {
        f = p.sw.liste[Springer - 1][0];
        if (Ecken & bit(f)) x += 1;
        reichweite = bit(f) | springerAngriffe(f);
    } else {
        f = p.sw.liste[Laeufer - 1][0];
        // The empty occupancy lets the bishop see through every piece.
        reichweite = bit(f) | laeuferAngriffe(f, 0);
    }
    if (spalte(f) == spalte(p.sk) || zeile(f) == zeile(p.sk)) x += 2;
    if (!(reichweite & koenigAngriffe(p.sk))) x += 1;
    // A minor piece away from its king is easier to win: 2 points at distance two, 4 beyond. Its
    // own square is part of the reach tested above, so an adjacent piece escapes both additions.
    if (!(koenigAngriffe(p.sk) & bit(f))) x += chebyshev(f, p.sk) <= 2 ? 2 : 4;
    if (s.amZug == Weiss) x += 1;
    return ersetze(s, treppe(x));
}

// White king, bishop and knight against king.
Erkennung_t laeuferUndSpringer(const Stellung_t& s) {
    const Stueck_t p(s);
    int v = LaeuferSpringer + KoenigRand[p.sk] - KoenigRand[p.wk] - 3 * dist(p.wk, p.sk) + LaeuferSpringerZuschlag;
    // Mate is forced in a corner of the bishop's colour. The edge table rates all corners alike,
    // so this term tells them apart: a king in the wrong corner is 7 steps away and costs 420.
    const Bitboard ziele = (p.w.bb[Laeufer] & HelleFelder) ? HelleEcken : DunkleEcken;
    int naechste = 99;
    for (Bitboard b = ziele; b; b &= b - 1) {
        const int d = chebyshev(p.sk, bits::lsb(b));
        if (d < naechste) naechste = d;
    }
    return ersetze(s, v - LaeuferSpringerEcke * naechste);
}

// The black twin of a formula: the formula on the colour flip (side to move
// exchanged too), whose result is already from the side to move's view.
Erkennung_t gespiegelt(const Stellung_t& s, Erkennung_t (*formel)(const Stellung_t&)) {
    return formel(farbTausch(s));
}

// Last resort: pawnless positions go by material, while any pawn leaves the verdict to the normal
// evaluation.
Erkennung_t ersatz(const Stellung_t& s, int t) {
    if (s.farbe[Weiss].anzahl[Bauer] == 0 && s.farbe[Schwarz].anzahl[Bauer] == 0 && t <= 6) return pawnless(s);
    return {0, 0};
}

}  // namespace

Erkennung_t endspielErkenner(const Stellung_t& s) {
    const Farbblock_t& w = s.farbe[Weiss];
    const Farbblock_t& sw = s.farbe[Schwarz];
    const int a = w.anzahl[0], b = sw.anzahl[0], t = a + b;
    if (t >= 7) return {0, 0};
    const int wP = w.anzahl[Bauer], wN = w.anzahl[Springer], wB = w.anzahl[Laeufer], wR = w.anzahl[Turm], wQ = w.anzahl[Dame];
    const int bP = sw.anzahl[Bauer], bN = sw.anzahl[Springer], bB = sw.anzahl[Laeufer], bR = sw.anzahl[Turm], bQ = sw.anzahl[Dame];
    // Minor pieces are counted together, so bishop and knight are interchangeable wherever m or o
    // decides.
    const int m = wN + wB, o = bN + bB;

    if (t == 6) {
        if (wR == 1 && bR == 1 && wP == 1) return (o == 1 || (m == 1 && o == 2)) ? bauerUndKoenige(s) : Erkennung_t{0, 0};
        if (wR == 1 && bR == 1) return (bP == 1 && (m == 1 || (o == 1 && m == 2))) ? gespiegelt(s, bauerUndKoenige) : ersatz(s, t);
        if (wP == 1) return (m == 1 && o == 2) ? bauerUndKoenige(s) : Erkennung_t{0, 0};
        if (bP == 1) return (o == 1 && m == 2) ? gespiegelt(s, bauerUndKoenige) : ersatz(s, t);
        return ersatz(s, t);
    }
    if (t == 5) {
        // One rook each leaves a single further piece, which alone selects the formula.
        if (wR == 1 && bR == 1) {
            if (wP == 1) return turmUndBauer(s);
            if (bP == 1) return gespiegelt(s, turmUndBauer);
            if (m == 1) return turmUndLeichtfigur(s);
            if (o == 1) return gespiegelt(s, turmUndLeichtfigur);
            return ersatz(s, t);
        }
        if (wP == 1) {
            if (m == 1 && bR == 1) return bauerUndKoenige(s);
            if (bN == 2) return gespiegelt(s, zweiSpringer);
            return {0, 0};
        }
        if (bP == 1 && wR == 1 && o == 1) return gespiegelt(s, bauerUndKoenige);
        if (bP == 1) return wN == 2 ? zweiSpringer(s) : ersatz(s, t);
        return ersatz(s, t);
    }
    if (t == 4) {
        if (a == b && m == o && wR == bR && wQ == bQ) return {2, 0};
        if (a == b && wR == 1 && o == 1) return turmGegenLeichtfigur(s);
        if (a == b && bR == 1 && m == 1) return gespiegelt(s, turmGegenLeichtfigur);
        // Two knights against a bare king: a trace of 1 for their owner instead of the material
        // lead pawnless would report.
        if (a != b && wN == 2) return ersetze(s, 1);
        if (a != b && bN == 2) return ersetze(s, -1);
        if (a != b && wB == 1) {
            if (wN == 1) return laeuferUndSpringer(s);
            if (wP == 1) return falscherLaeufer(s);
            return ersatz(s, t);
        }
        if (a != b && bB == 1) {
            if (bN == 1) return gespiegelt(s, laeuferUndSpringer);
            if (bP == 1) return gespiegelt(s, falscherLaeufer);
            return ersatz(s, t);
        }
        return ersatz(s, t);
    }
    if (t == 3) {
        if (wP == 1) return kpk(s);
        if (bP == 1) return gespiegelt(s, kpk);
        // A lone minor piece cannot win; a lone rook or queen goes on to pawnless.
        if (m + o > 0) return {2, 0};
    }
    return ersatz(s, t);
}
