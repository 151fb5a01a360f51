/*
 * Derives from the type bitboards what else a position needs: totals, counts, square lists, keys
 * and attack records. The type bitboards are set first and baueListen runs next, because the
 * attack code walks the lists and koenig() reads them. berechneKnoteninfo then builds the keys and
 * both colours' attacks from scratch, while feldAngegriffen answers for one square without stored
 * info.
 */
#include "board/stellung.h"

#include <cstring>

#include "board/angriffe.h"
#include "board/schluessel_daten.h"

// Rook squares, chess960 and rochadeNotation are not compared, so positions differing in those
// alone count as equal.
bool gleich(const Stellung_t& a, const Stellung_t& b) {
    if (a.amZug != b.amZug || a.epFeld != b.epFeld || a.rochade != b.rochade) return false;
    for (int f = 0; f < 2; ++f)
        for (int t = 0; t < 7; ++t)
            if (a.farbe[f].bb[t] != b.farbe[f].bb[t]) return false;
    return true;
}

void baueListen(Stellung_t& s) {
    for (auto& fb : s.farbe) {
        fb.bb[0] = 0;
        for (int t = 1; t <= 6; ++t) fb.bb[0] |= fb.bb[t];
        for (int t = 0; t <= 6; ++t) fb.anzahl[t] = std::int8_t(bits::popcount(fb.bb[t]));
        std::memset(fb.liste, 0, sizeof fb.liste);
        for (int t = 1; t <= 6; ++t) {
            int n = 0;
            // The list stops at ten squares but anzahl keeps the full count. Loops over the lists
            // run up to anzahl, so no type may exceed ten pieces; liesFen's limits see to that.
            for (Bitboard b = fb.bb[t]; b && n < 10; b &= b - 1) fb.liste[t - 1][n++] = std::uint8_t(bits::lsb(b));
        }
    }
}

Stellung_t farbTausch(const Stellung_t& s) {
    Stellung_t t = s;
    t.amZug = 1 - s.amZug;
    // XOR 0x38 flips the rank, so e3 (44) becomes e6 (20). Zero needs its own case, as it means
    // none and would turn into 56.
    t.epFeld = s.epFeld ? std::uint8_t(s.epFeld ^ 0x38) : 0;
    // White's bits 1 and 2 trade places with black's 4 and 8: 6 (white long, black short) becomes
    // 9.
    t.rochade = std::uint8_t(((s.rochade << 2) & 12) | ((s.rochade >> 2) & 3));
    for (int f = 0; f < 2; ++f) {
        for (int typ = 0; typ < 7; ++typ) t.farbe[f].bb[typ] = bits::spiegele(s.farbe[1 - f].bb[typ]);
        // Rook squares stay: the two colours' squares are already mirror images.
        t.farbe[f].turmLang = s.farbe[f].turmLang;
        t.farbe[f].turmKurz = s.farbe[f].turmKurz;
    }
    baueListen(t);
    return t;
}

int figurAuf(const Stellung_t& s, int farbe, int feld) {
    const Farbblock_t& fb = s.farbe[farbe];
    // The total answers quickly for an empty square, so bb[0] must agree with the type bitboards.
    if (!((fb.bb[0] >> feld) & 1)) return 0;
    for (int t = 1; t <= 6; ++t)
        if ((fb.bb[t] >> feld) & 1) return t;
    return 0;
}

std::uint64_t berechneSchluessel(const Stellung_t& s) {
    // figurCode yields 1..6 and 9..14 for pieces, which leaves rows 0 and 8 free for the castling
    // flags and the en-passant square.
    std::uint64_t h = HashSchluessel[0][s.rochade] ^ HashSchluessel[8][s.epFeld];
    for (int f = 0; f < 2; ++f)
        for (int t = 1; t <= 6; ++t)
            for (Bitboard b = s.farbe[f].bb[t]; b; b &= b - 1) h ^= HashSchluessel[figurCode(f, t)][bits::lsb(b)];
    if (s.amZug) h ^= SchwarzAmZugSchluessel;
    return h;
}

std::uint64_t berechneMaterialSchluessel(const Stellung_t& s) {
    std::uint64_t m = 0;
    for (int f = 0; f < 2; ++f)
        for (int t = Bauer; t <= Dame; ++t) m += std::uint64_t(s.farbe[f].anzahl[t]) * MaterialFaktor[f][t];
    if (s.farbe[0].anzahl[Laeufer] == 1 && s.farbe[1].anzahl[Laeufer] == 1) {
        const bool hell0 = s.farbe[0].bb[Laeufer] & HelleFelder, hell1 = s.farbe[1].bb[Laeufer] & HelleFelder;
        if (hell0 != hell1) m += LaeuferFarbenTerm;
    }
    return m;
}

void berechneAngriffe(const Stellung_t& s, Bitboard belegt, int farbe, Angriffe_t& a) {
    const Farbblock_t& ich = s.farbe[farbe];
    const Farbblock_t& gegner = s.farbe[1 - farbe];
    const Bitboard bauern = ich.bb[Bauer];
    Bitboard links, rechts;
    if (farbe == Weiss) {
        // The mask stops a wrap round the edge: without it a pawn on a2 (48) would attack 39,
        // which is h4.
        links = (bauern & OhneLinieA) >> 9;
        rechts = (bauern & OhneLinieH) >> 7;
    } else {
        links = (bauern & OhneLinieA) << 7;
        rechts = (bauern & OhneLinieH) << 9;
    }
    Bitboard angegriffen = links | rechts, doppelt = links & rechts;
    Bitboard drohungen = angegriffen & (gegner.bb[0] & ~gegner.bb[Bauer]);
    a.bauern = angegriffen;

    auto dazu = [&](Bitboard neu) {
        // This must run before the new squares join angegriffen, or each first attack would count
        // as a second one.
        doppelt |= angegriffen & neu;
        angegriffen |= neu;
    };
    // Knights and bishops threaten the enemy's rooks and queens, and its
    // bishops when it has the pair; bishops drop those again when we have the pair too.
    const Bitboard schwer = gegner.bb[Turm] | gegner.bb[Dame];
    const Bitboard springerZiele = schwer | (gegner.anzahl[Laeufer] == 2 ? gegner.bb[Laeufer] : 0);
    const Bitboard laeuferZiele = ich.anzahl[Laeufer] == 2 ? schwer : springerZiele;

    for (int i = 0; i < ich.anzahl[Springer]; ++i) {
        const Bitboard b = springerAngriffe(ich.liste[Springer - 1][i]);
        dazu(b);
        drohungen |= b & springerZiele;
    }
    const Bitboard diagonal = ich.bb[Laeufer] | ich.bb[Dame], gerade = ich.bb[Turm] | ich.bb[Dame];
    for (int i = 0; i < ich.anzahl[Laeufer]; ++i) {
        const int f = ich.liste[Laeufer - 1][i];
        // Own diagonal sliders are lifted from the occupancy so that the ray runs through them: a
        // bishop on b2 behind a queen on d4 also counts on e5.
        dazu(laeuferAngriffe(f, belegt & ~diagonal));
        drohungen |= laeuferAngriffe(f, belegt) & laeuferZiele;
    }
    for (int i = 0; i < ich.anzahl[Turm]; ++i) {
        const int f = ich.liste[Turm - 1][i];
        dazu(turmAngriffe(f, belegt & ~gerade));
        drohungen |= turmAngriffe(f, belegt);
    }
    for (int i = 0; i < ich.anzahl[Dame]; ++i) {
        const int f = ich.liste[Dame - 1][i];
        dazu(turmAngriffe(f, belegt & ~gerade) | laeuferAngriffe(f, belegt & ~diagonal));
    }
    dazu(koenigAngriffe(ich.koenig()));
    a.angegriffen = angegriffen;
    a.doppelt = doppelt;
    a.drohungen = drohungen;

    // Pins: look from the enemy king through the enemy pieces on its direct rays.
    const int k = gegner.koenig();
    // Lifts the first enemy piece on each ray so that the look runs on behind it. With the king on
    // e8, a knight on e5 and our rook on e1, the squares e2 to e7 are marked and the knight is
    // pinned. A second blocker stays in place and ends the ray.
    const Bitboard durch = belegt & ~(gegner.bb[0] & (laeuferAngriffe(k, belegt) | turmAngriffe(k, belegt)));
    Bitboard marken = 0;
    for (Bitboard b = laeuferAngriffe(k, durch) & diagonal; b; b &= b - 1) marken |= zwischen(k, bits::lsb(b));
    for (Bitboard b = turmAngriffe(k, durch) & gerade; b; b &= b - 1) marken |= zwischen(k, bits::lsb(b));
    a.fesselungen = marken & gegner.bb[0];
}

void berechneKnoteninfo(const Stellung_t& s, Knoteninfo_t& k) {
    k.belegt = s.farbe[0].bb[0] | s.farbe[1].bb[0];
    k.schluessel = berechneSchluessel(s);
    std::uint64_t bauern = 0;
    for (int f = 0; f < 2; ++f)
        for (Bitboard b = s.farbe[f].bb[Bauer]; b; b &= b - 1) bauern ^= HashSchluessel[figurCode(f, Bauer)][bits::lsb(b)];
    k.bauernSchluessel = bauern;
    k.bauerKoenigSchluessel = bauern ^ HashSchluessel[figurCode(0, Koenig)][s.farbe[0].koenig()] ^
                              HashSchluessel[figurCode(1, Koenig)][s.farbe[1].koenig()] ^ HashSchluessel[0][s.rochade];
    k.materialSchluessel = berechneMaterialSchluessel(s);
    berechneAngriffe(s, k.belegt, Weiss, k.angriffe[Weiss]);
    berechneAngriffe(s, k.belegt, Schwarz, k.angriffe[Schwarz]);
}

bool feldAngegriffen(const Stellung_t& s, Bitboard belegt, int feld, int vonFarbe) {
    const Farbblock_t& g = s.farbe[vonFarbe];
    // Looks outward from the square, since most attacks work both ways; pawns do not, so they use
    // the opposite colour's pattern. belegt just blocks rays: a piece missing from it still
    // attacks if s holds it.
    return (bauerAngriffe(1 - vonFarbe, feld) & g.bb[Bauer]) || (springerAngriffe(feld) & g.bb[Springer]) ||
           (koenigAngriffe(feld) & g.bb[Koenig]) ||
           (laeuferAngriffe(feld, belegt) & (g.bb[Laeufer] | g.bb[Dame])) ||
           (turmAngriffe(feld, belegt) & (g.bb[Turm] | g.bb[Dame]));
}
