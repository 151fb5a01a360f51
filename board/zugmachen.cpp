/*
 * Plays a move in place on the position and derives the new ply's keys from the old node info step
 * by step. macheZug and versucheZug share one template, which fills the undo record, changes
 * bitboards, piece lists and counts together, and ends with the king test. The undo record points
 * to the take-back routine for its kind of move. Take-backs must run in reverse order of the
 * moves, since they rely on list slots being as the move left them. The null move, the material
 * draw and the game-end test stand apart from this path.
 */
#include "board/zugmachen.h"

#include "board/angriffe.h"
#include "board/schluessel_daten.h"

namespace {

// Piece types start at 1, so rows 0 and 8 of the table are free of pieces; the code below uses
// them for castling rights and the en-passant square.
inline std::uint64_t key(int farbe, int typ, int feld) { return HashSchluessel[farbe * 8 + typ][feld]; }

// Slot of a square in a piece list.
inline int slot(const Farbblock_t& fb, int typ, int feld) {
    // The scan stops only at a match, so the piece has to be in the list: only moves whose origin
    // holds that type may get here.
    int i = 0;
    while (fb.liste[typ - 1][i] != feld) ++i;
    return i;
}

// Takes a piece off its list: the last entry fills the slot.
inline void entferne(Farbblock_t& fb, int typ, int feld, int index) {
    const std::uint64_t b = bit(feld);
    fb.bb[typ] ^= b;
    fb.bb[0] ^= b;
    --fb.anzahl[typ];
    --fb.anzahl[0];
    // The count is already lowered and so indexes the last entry. Removing slot 0 from a2 b2 c2
    // gives c2 b2, with the old c2 left beyond the count.
    fb.liste[typ - 1][index] = fb.liste[typ - 1][fb.anzahl[typ]];
}

// Puts a piece back at its old slot; the piece that took that slot returns to the end.
inline void setzeZurueck(Farbblock_t& fb, int typ, int feld, int index) {
    // Exact inverse of entferne, order included: from c2 b2 and slot 0, c2 returns to slot 2 and
    // a2 to slot 0. If the piece was the last entry, both writes hit one slot and the second wins.
    const int n = fb.anzahl[typ];
    fb.liste[typ - 1][n] = fb.liste[typ - 1][index];
    fb.liste[typ - 1][index] = std::uint8_t(feld);
    fb.bb[typ] |= bit(feld);
    fb.bb[0] |= bit(feld);
    ++fb.anzahl[typ];
    ++fb.anzahl[0];
}

// Castling (11) would also come out as Bauer here, so it has to be branched off before this is
// called.
inline int bewegterTyp(int art) { return art == ArtBauer || art == ArtEnPassant || art >= ArtUmwSpringer ? Bauer : art; }

inline void grunddaten(const Ruecknahme_t& r, Stellung_t& s) {
    // Turned back first: from here on farbe[amZug] is the mover again, which the take-back
    // routines rely on.
    s.amZug ^= 1;
    s.epFeld = r.epFeld;
    s.rochade = r.rochade;
}

void nimmNichts(const Ruecknahme_t& r) { grunddaten(r, *r.stellung); }

void nimmRuhig(const Ruecknahme_t& r) {
    Stellung_t& s = *r.stellung;
    grunddaten(r, s);
    Farbblock_t& ich = s.farbe[s.amZug];
    const int typ = bewegterTyp(zugArt(r.zug));
    // The mask holds both squares, so the XOR that moved the piece also moves it back.
    ich.bb[typ] ^= r.vonNach;
    ich.bb[0] ^= r.vonNach;
    ich.liste[typ - 1][r.index] = std::uint8_t(zugVon(r.zug));
}

void nimmSchlag(const Ruecknahme_t& r) {
    // This also turns the side to move back, so 1 - amZug names the victim's side only afterwards.
    nimmRuhig(r);
    Stellung_t& s = *r.stellung;
    Farbblock_t& gegner = s.farbe[1 - s.amZug];
    setzeZurueck(gegner, r.opferTyp, zugNach(r.zug), r.opferIndex);
}

void nimmEnPassant(const Ruecknahme_t& r) {
    nimmRuhig(r);
    Stellung_t& s = *r.stellung;
    // Squares run from a8 = 0 to h1 = 63. White capturing on e6 (20) took the pawn on e5 (28), 8
    // higher.
    const int opfer = zugNach(r.zug) + (s.amZug == Weiss ? 8 : -8);
    setzeZurueck(s.farbe[1 - s.amZug], Bauer, opfer, r.opferIndex);
}

void nimmUmwandlung(const Ruecknahme_t& r) {
    Stellung_t& s = *r.stellung;
    grunddaten(r, s);
    Farbblock_t& ich = s.farbe[s.amZug];
    const int neu = zugArt(r.zug) - 5, nach = zugNach(r.zug);
    ich.bb[neu] ^= bit(nach);
    ich.bb[0] ^= bit(nach);
    // The promoted piece was appended as the last entry of its list, so lowering the count is
    // enough to drop it.
    --ich.anzahl[neu];
    --ich.anzahl[0];
    setzeZurueck(ich, Bauer, zugVon(r.zug), r.index);
    if (r.opferTyp) setzeZurueck(s.farbe[1 - s.amZug], r.opferTyp, nach, r.opferIndex);
}

void nimmRochade(const Ruecknahme_t& r) {
    Stellung_t& s = *r.stellung;
    grunddaten(r, s);
    Farbblock_t& ich = s.farbe[s.amZug];
    ich.bb[Koenig] ^= r.vonNach;
    ich.bb[Turm] ^= r.opferBB;
    ich.bb[0] ^= r.vonNach;
    ich.bb[0] ^= r.opferBB;
    ich.liste[Koenig - 1][0] = std::uint8_t(zugVon(r.zug));
    const bool kurz = (zugNach(r.zug) & 7) == 6;
    ich.liste[Turm - 1][r.opferIndex] = kurz ? ich.turmKurz : ich.turmLang;
}

// Castling rights lost when a piece leaves or is captured on a square.
inline int rechteVonFeld(const Stellung_t& s, int feld) {
    int r = 0;
    if (feld == s.farbe[Weiss].turmKurz) r |= WeissKurz;
    if (feld == s.farbe[Weiss].turmLang) r |= WeissLang;
    if (feld == s.farbe[Schwarz].turmKurz) r |= SchwarzKurz;
    if (feld == s.farbe[Schwarz].turmLang) r |= SchwarzLang;
    return r;
}

// Piece counts alone cannot tell opposite-coloured bishops from like-coloured ones, so the
// material key gets an extra term when each side has exactly one bishop and they differ in square
// colour. A bishop never changes its square colour by moving, so only captures of bishops and
// promotions to bishop update it.
inline std::uint64_t laeuferTerm(const Stellung_t& s) {
    if (s.farbe[0].anzahl[Laeufer] != 1 || s.farbe[1].anzahl[Laeufer] != 1) return 0;
    const bool hell0 = s.farbe[0].bb[Laeufer] & HelleFelder, hell1 = s.farbe[1].bb[Laeufer] & HelleFelder;
    return hell0 != hell1 ? LaeuferFarbenTerm : 0;
}

// Saves the old state first, then changes board and keys, then tests the mover's king. On false
// the position is restored, but neu has already been written to and must not be used.
template <bool Voll>
bool mache(Stellung_t& s, const Knoteninfo_t& alt, Knoteninfo_t& neu, Zug z, Ruecknahme_t& r) {
    const int f = s.amZug, g = 1 - f;
    const int von = zugVon(z), nach = zugNach(z), art = zugArt(z);
    Farbblock_t& ich = s.farbe[f];
    Farbblock_t& gegner = s.farbe[g];

    r.stellung = &s;
    r.zug = z;
    r.epFeld = s.epFeld;
    r.rochade = s.rochade;
    r.opferTyp = 0;
    r.vonNach = 0;

    // Removes the old en-passant key without testing for "none" (0), so entry 0 of that row has to
    // be zero, or keys would depend on the path.
    std::uint64_t h = alt.schluessel ^ SchwarzAmZugSchluessel ^ HashSchluessel[8][s.epFeld];
    std::uint64_t bauernH = alt.bauernSchluessel, bkH = alt.bauerKoenigSchluessel, mat = alt.materialSchluessel;
    s.epFeld = 0;
    s.amZug = g;
    int rochade = s.rochade;

    if (art == ArtNull || art > ArtEnPassant) {
        r.routine = nimmNichts;
    } else if (art == ArtRochade) {
        const bool kurz = (nach & 7) == 6;
        const int turm = kurz ? ich.turmKurz : ich.turmLang;
        // The rook ends up next to the king: g1 (62) gives f1 (61), c1 (58) gives d1 (59).
        const int turmZiel = nach + (kurz ? -1 : 1);
        r.routine = nimmRochade;
        r.vonNach = bit(von) ^ bit(nach);
        r.opferBB = bit(turm) ^ bit(turmZiel);
        r.opferIndex = slot(ich, Turm, turm);
        ich.bb[Koenig] ^= r.vonNach;
        ich.bb[Turm] ^= r.opferBB;
        // Two separate XORs because the masks can overlap in Chess960: king f1-g1 with rook g1-f1
        // gives the same mask twice, and the occupancy rightly stays unchanged.
        ich.bb[0] ^= r.vonNach;
        ich.bb[0] ^= r.opferBB;
        ich.liste[Koenig - 1][0] = std::uint8_t(nach);
        ich.liste[Turm - 1][r.opferIndex] = std::uint8_t(turmZiel);
        const std::uint64_t k = key(f, Koenig, von) ^ key(f, Koenig, nach);
        h ^= k ^ key(f, Turm, turm) ^ key(f, Turm, turmZiel);
        bkH ^= k;
        rochade &= f == Weiss ? ~(WeissKurz | WeissLang) : ~(SchwarzKurz | SchwarzLang);
    } else {
        const int typ = bewegterTyp(art);
        r.index = slot(ich, typ, von);
        r.vonNach = bit(von) | bit(nach);
        // Capture (en passant: the pawn beside the destination).
        int opferFeld = nach;
        int opfer = 0;
        if (art == ArtEnPassant) {
            opferFeld = nach + (f == Weiss ? 8 : -8);
            opfer = Bauer;
        } else if ((gegner.bb[0] >> nach) & 1) {
            for (opfer = Bauer; !((gegner.bb[opfer] >> nach) & 1); ++opfer) {
            }
        }
        if (opfer) {
            const std::uint64_t vorher = laeuferTerm(s);
            r.opferTyp = opfer;
            r.opferBB = gegner.bb[opfer];
            r.opferIndex = slot(gegner, opfer, opferFeld);
            entferne(gegner, opfer, opferFeld, r.opferIndex);
            h ^= key(g, opfer, opferFeld);
            mat -= MaterialFaktor[g][opfer];
            if (opfer == Bauer) {
                bauernH ^= key(g, Bauer, opferFeld);
                bkH ^= key(g, Bauer, opferFeld);
            } else if (opfer == Laeufer) {
                // The difference is unsigned and may wrap: when the term disappears, adding 0 -
                // term subtracts it modulo 2^64.
                mat += laeuferTerm(s) - vorher;
            }
            // Without this, a rook captured at home would leave behind the right to castle with
            // it.
            rochade &= ~rechteVonFeld(s, nach);
        }
        if (art >= ArtUmwSpringer && art <= ArtUmwDame) {
            const int neuTyp = art - 5;
            // Measured after the capture, so a pawn that takes a bishop and becomes one has each
            // change counted once.
            const std::uint64_t vorher = laeuferTerm(s);
            r.routine = nimmUmwandlung;
            entferne(ich, Bauer, von, r.index);
            ich.bb[neuTyp] |= bit(nach);
            ich.bb[0] |= bit(nach);
            ich.liste[neuTyp - 1][ich.anzahl[neuTyp]++] = std::uint8_t(nach);
            ++ich.anzahl[0];
            h ^= key(f, Bauer, von) ^ key(f, neuTyp, nach);
            bauernH ^= key(f, Bauer, von);
            bkH ^= key(f, Bauer, von);
            mat += MaterialFaktor[f][neuTyp] - MaterialFaktor[f][Bauer];
            if (neuTyp == Laeufer) mat += laeuferTerm(s) - vorher;
        } else {
            r.routine = art == ArtEnPassant ? nimmEnPassant : opfer ? nimmSchlag : nimmRuhig;
            ich.bb[typ] ^= r.vonNach;
            ich.bb[0] ^= r.vonNach;
            ich.liste[typ - 1][r.index] = std::uint8_t(nach);
            const std::uint64_t k = key(f, typ, von) ^ key(f, typ, nach);
            h ^= k;
            if (typ == Bauer) {
                bauernH ^= k;
                bkH ^= k;
                // A double push leaves an en-passant square only when an enemy pawn can take.
                if ((von ^ nach) == 16) {
                    // The masks stop the shift from crossing the board edge: without them a4 (32)
                    // would have h5 (31) as a neighbour.
                    const Bitboard neben = ((bit(nach) & OhneLinieA) >> 1) | ((bit(nach) & OhneLinieH) << 1);
                    if (neben & gegner.bb[Bauer]) {
                        s.epFeld = std::uint8_t((von + nach) / 2);
                        h ^= HashSchluessel[8][s.epFeld];
                    }
                }
            } else if (typ == Koenig) {
                bkH ^= k;
                rochade &= f == Weiss ? ~(WeissKurz | WeissLang) : ~(SchwarzKurz | SchwarzLang);
            } else if (typ == Turm) {
                rochade &= ~(rechteVonFeld(s, von) & (f == Weiss ? WeissKurz | WeissLang : SchwarzKurz | SchwarzLang));
            }
        }
    }
    if (rochade != s.rochade) {
        // Swapped once at the end, so Rh1xh8, which can cost both sides a right, needs a single
        // exchange.
        const std::uint64_t k = HashSchluessel[0][s.rochade] ^ HashSchluessel[0][rochade];
        h ^= k;
        bkH ^= k;
        s.rochade = std::uint8_t(rochade);
    }
    neu.schluessel = h;
    neu.bauernSchluessel = bauernH;
    neu.bauerKoenigSchluessel = bkH;
    neu.materialSchluessel = mat;
    neu.belegt = ich.bb[0] | gegner.bb[0];

    if constexpr (Voll) {
        // The opponent's attacks come first because they decide legality; an illegal move saves
        // the second computation.
        berechneAngriffe(s, neu.belegt, g, neu.angriffe[g]);
        if ((neu.angriffe[g].angegriffen >> ich.koenig()) & 1) {
            r.routine(r);
            return false;
        }
        berechneAngriffe(s, neu.belegt, f, neu.angriffe[f]);
    } else {
        if (feldAngegriffen(s, neu.belegt, ich.koenig(), g)) {
            r.routine(r);
            return false;
        }
    }
    return true;
}

}  // namespace

bool macheZug(Stellung_t& s, const Knoteninfo_t& alt, Knoteninfo_t& neu, Zug z, Ruecknahme_t& r) {
    return mache<true>(s, alt, neu, z, r);
}

bool versucheZug(Stellung_t& s, const Knoteninfo_t& alt, Knoteninfo_t& neu, Zug z, Ruecknahme_t& r) {
    return mache<false>(s, alt, neu, z, r);
}

void macheNullzug(Stellung_t& s, const Knoteninfo_t& alt, Knoteninfo_t& neu) {
    // No piece moves, so attacks and the other keys stay valid. There is no undo record and no
    // check test: the caller has to keep the old epFeld and turn the side back.
    neu = alt;
    neu.schluessel ^= SchwarzAmZugSchluessel ^ HashSchluessel[8][s.epFeld];
    s.epFeld = 0;
    s.amZug ^= 1;
}

int unzureichendesMaterial(const Stellung_t& s) {
    if (s.farbe[0].bb[Bauer] | s.farbe[1].bb[Bauer]) return 0;
    const int alle = s.farbe[0].anzahl[0] + s.farbe[1].anzahl[0];
    const Bitboard leichte = s.farbe[0].bb[Springer] | s.farbe[0].bb[Laeufer] | s.farbe[1].bb[Springer] | s.farbe[1].bb[Laeufer];
    if (alle == 3 && leichte) return ZuWenigMaterial;
    const Bitboard laeufer = s.farbe[0].bb[Laeufer] | s.farbe[1].bb[Laeufer];
    // All pieces besides the kings are bishops on one square colour. Bare kings pass too: 0
    // bishops equals 2 - 2.
    if (bits::popcount(laeufer) == alle - 2 && (!(laeufer & HelleFelder) || !(laeufer & ~HelleFelder)))
        return ZuWenigMaterial;
    return KeinRemis;
}

bool partieEnde(const Stellung_t& s, const Knoteninfo_t& k, int& ergebnis) {
    // ergebnis stays untouched while a legal move exists.
    if (zaehleLegaleZuege(s, k)) return false;
    ergebnis = imSchach(s, k) ? (s.amZug == Weiss ? -1 : 1) : 0;
    return true;
}
