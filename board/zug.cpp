/*
 * Writes moves into a caller's array: each generator appends at liste and returns the new end, so
 * calls can be chained. erzeugeAlleZuege covers positions out of check and hands over to
 * erzeugeAusweichzuege when in check, while erzeugeTaktischeZuege builds a smaller set of
 * captures, promotions and checks. They share the pawn templates and erzeugeFigurenzuege, steered
 * by origin and target masks. Out of check, pinned pieces may appear with moves off their line, so
 * istLegal or the pin test in zaehleLegaleZuege has to sort those out. The Knoteninfo_t passed in
 * must belong to the position.
 */
#include "board/zug.h"

#include "board/angriffe.h"
#include "board/zugmachen.h"

namespace {

// Pawn geometry of one colour. White moves towards smaller square numbers.
template <int F>
struct Bauernrichtung {
    static constexpr int Vor = F == Weiss ? -8 : 8;
    static constexpr int SchlagA = F == Weiss ? -9 : 7;  // capture towards the a-file
    static constexpr int SchlagH = F == Weiss ? -7 : 9;  // capture towards the h-file
    static constexpr Bitboard LetzteReihe = F == Weiss ? Reihe8 : Reihe1;
    // A pawn found here after a single step came from its start rank, so this mask decides who may
    // step twice.
    static constexpr Bitboard DritteReihe = F == Weiss ? 0x0000ff0000000000ULL : 0x0000000000ff0000ULL;
    static constexpr Bitboard SiebteReihe = F == Weiss ? 0x000000000000ff00ULL : 0x00ff000000000000ULL;
    // A negative shift count is undefined in C++, hence the two cases.
    static Bitboard schiebe(Bitboard b, int d) { return d > 0 ? b << d : b >> -d; }
};

inline Zug* umwandlungen(Zug* liste, int von, int nach) {
    *liste++ = kodiere(von, nach, ArtUmwDame);
    *liste++ = kodiere(von, nach, ArtUmwTurm);
    *liste++ = kodiere(von, nach, ArtUmwLaeufer);
    *liste++ = kodiere(von, nach, ArtUmwSpringer);
    return liste;
}

// Pawn moves of pawns `bauern` onto `ziele`, in the generation order:
// captures towards a (promotions first), towards h, push promotions,
// double pushes, single pushes. En passant is left to the caller.
template <int F>
Zug* bauernzuege(const Stellung_t& s, Bitboard bauern, Bitboard ziele, Bitboard belegt, Zug* liste) {
    using R = Bauernrichtung<F>;
    const Bitboard gegner = s.farbe[1 - F].bb[0] & ziele;
    // The file mask drops pawns that would wrap round the edge. Origins are recovered by
    // subtraction: a white capture on d8 (3) started at 3 + 9 = 12, which is e7.
    const Bitboard a = R::schiebe(bauern & OhneLinieA, R::SchlagA) & gegner;
    const Bitboard h = R::schiebe(bauern & OhneLinieH, R::SchlagH) & gegner;
    for (Bitboard b = a & R::LetzteReihe; b; b &= b - 1) liste = umwandlungen(liste, bits::lsb(b) - R::SchlagA, bits::lsb(b));
    for (Bitboard b = a & ~R::LetzteReihe; b; b &= b - 1) *liste++ = kodiere(bits::lsb(b) - R::SchlagA, bits::lsb(b), ArtBauer);
    for (Bitboard b = h & R::LetzteReihe; b; b &= b - 1) liste = umwandlungen(liste, bits::lsb(b) - R::SchlagH, bits::lsb(b));
    for (Bitboard b = h & ~R::LetzteReihe; b; b &= b - 1) *liste++ = kodiere(bits::lsb(b) - R::SchlagH, bits::lsb(b), ArtBauer);
    // Not cut by ziele yet, because the double push grows from this set. Cutting here would lose
    // e2-e4 as a block when e3 is not a target.
    const Bitboard einfach = R::schiebe(bauern, R::Vor) & ~belegt;
    const Bitboard doppel = R::schiebe(einfach & R::DritteReihe, R::Vor) & ~belegt & ziele;
    for (Bitboard b = einfach & ziele & R::LetzteReihe; b; b &= b - 1)
        liste = umwandlungen(liste, bits::lsb(b) - R::Vor, bits::lsb(b));
    for (Bitboard b = doppel; b; b &= b - 1) *liste++ = kodiere(bits::lsb(b) - 2 * R::Vor, bits::lsb(b), ArtBauer);
    for (Bitboard b = einfach & ziele & ~R::LetzteReihe; b; b &= b - 1)
        *liste++ = kodiere(bits::lsb(b) - R::Vor, bits::lsb(b), ArtBauer);
    return liste;
}

// En-passant captures by `bauern`, the one towards the a-file first.
template <int F>
Zug* enPassant(const Stellung_t& s, Bitboard bauern, Zug* liste) {
    using R = Bauernrichtung<F>;
    const int ep = s.epFeld;
    // Square 0 is a8, which no double push can skip, so 0 is free to mean none.
    if (!ep) return liste;
    // For white and e6 (20) the origins are f5 (29) and d5 (27).
    const int vonH = ep - R::SchlagA, vonA = ep - R::SchlagH;  // origin of the capture towards a / h
    // The file tests stop a wrap: for h6 (23) the first origin would be 32, a pawn on a4.
    if ((ep & 7) != 7 && ((bauern >> vonH) & 1)) *liste++ = kodiere(vonH, ep, ArtEnPassant);
    if ((ep & 7) != 0 && ((bauern >> vonA) & 1)) *liste++ = kodiere(vonA, ep, ArtEnPassant);
    return liste;
}

Zug* bauernzuegeFarbe(const Stellung_t& s, Bitboard bauern, Bitboard ziele, Bitboard belegt, Zug* liste) {
    return s.amZug == Weiss ? bauernzuege<Weiss>(s, bauern, ziele, belegt, liste)
                            : bauernzuege<Schwarz>(s, bauern, ziele, belegt, liste);
}
Zug* enPassantFarbe(const Stellung_t& s, Bitboard bauern, Zug* liste) {
    return s.amZug == Weiss ? enPassant<Weiss>(s, bauern, liste) : enPassant<Schwarz>(s, bauern, liste);
}

inline Bitboard figurAngriffe(int typ, int feld, Bitboard belegt) {
    switch (typ) {
        case Springer: return springerAngriffe(feld);
        case Laeufer: return laeuferAngriffe(feld, belegt);
        case Turm: return turmAngriffe(feld, belegt);
        case Dame: return dameAngriffe(feld, belegt);
        // Any other type gets king steps, so a pawn must not be passed in.
        default: return koenigAngriffe(feld);
    }
}

}  // namespace

// The type number also serves as the move kind. Attack sets can contain own pieces, so the
// caller's ziele must leave those out.
Zug* erzeugeFigurenzuege(const Stellung_t& s, int typ, Bitboard von, Bitboard ziele, Bitboard belegt, Zug* liste) {
    const Farbblock_t& ich = s.farbe[s.amZug];
    for (int i = 0; i < ich.anzahl[typ]; ++i) {
        const int f = ich.liste[typ - 1][i];
        // The origin mask lets callers skip pinned pieces or pick out a single piece.
        if (!((von >> f) & 1)) continue;
        for (Bitboard b = figurAngriffe(typ, f, belegt) & ziele; b; b &= b - 1) *liste++ = kodiere(f, bits::lsb(b), typ);
    }
    return liste;
}

Zug* erzeugeRochade(const Stellung_t& s, const Knoteninfo_t& k, bool kurz, Zug* liste) {
    const int f = s.amZug;
    const int recht = kurz ? (f == Weiss ? WeissKurz : SchwarzKurz) : (f == Weiss ? WeissLang : SchwarzLang);
    if (!(s.rochade & recht)) return liste;
    const Farbblock_t& ich = s.farbe[f];
    const int koenig = ich.koenig();
    const int turm = kurz ? ich.turmKurz : ich.turmLang;
    const int grund = f == Weiss ? 56 : 0;
    // The targets do not depend on the start squares: king to g or c, rook to f or d, also in
    // Chess960.
    const int koenigZiel = grund + (kurz ? 6 : 2), turmZiel = grund + (kurz ? 5 : 3);
    const Bitboard koenigWeg = zwischen(koenig, koenigZiel) | bit(koenigZiel);
    const Bitboard turmWeg = zwischen(turm, turmZiel) | bit(turmZiel);
    // King and rook may stand on each other's path, so both are ignored; any other piece on either
    // path blocks castling.
    if ((koenigWeg | turmWeg) & k.belegt & ~(bit(koenig) | bit(turm))) return liste;
    // The king's own square is part of the test, so castling out of check fails here.
    if ((koenigWeg | bit(koenig)) & k.angriffe[1 - f].angegriffen) return liste;
    // In Chess960 the castling rook may stand between an enemy rook or queen
    // and the king's target (rook b1, target c1): once it has moved, the
    // target is attacked along the rank.
    const Bitboard nachher = (k.belegt ^ bit(koenig) ^ bit(turm)) | bit(turmZiel);
    if (turmAngriffe(koenigZiel, nachher) & (s.farbe[1 - f].bb[Turm] | s.farbe[1 - f].bb[Dame])) return liste;
    *liste++ = kodiere(koenig, koenigZiel, ArtRochade);
    return liste;
}

Zug* erzeugeBauernzuege(const Stellung_t& s, const Knoteninfo_t& k, Bitboard ziele, Zug* liste) {
    return bauernzuegeFarbe(s, s.farbe[s.amZug].bb[Bauer], ziele, k.belegt, liste);
}

Zug* erzeugeAlleZuege(const Stellung_t& s, const Knoteninfo_t& k, Zug* liste) {
    if (imSchach(s, k)) return erzeugeAusweichzuege(s, k, liste);
    const Farbblock_t& ich = s.farbe[s.amZug];
    const Bitboard ziele = ~ich.bb[0], alle = ~Bitboard(0);
    liste = bauernzuegeFarbe(s, ich.bb[Bauer], alle, k.belegt, liste);
    liste = enPassantFarbe(s, ich.bb[Bauer], liste);
    for (int typ = Springer; typ <= Dame; ++typ) liste = erzeugeFigurenzuege(s, typ, alle, ziele, k.belegt, liste);
    // Attacked squares are removed at once, so king steps need no later test. Out of check no
    // enemy ray ends at the king, and the attack record is therefore complete behind him as well.
    liste = erzeugeFigurenzuege(s, Koenig, alle, ziele & ~k.angriffe[1 - s.amZug].angegriffen, k.belegt, liste);
    liste = erzeugeRochade(s, k, true, liste);
    return erzeugeRochade(s, k, false, liste);
}

// The side to move must be in check, since a checker is looked up below. King steps come first,
// then captures of the checker and blocks by unpinned pieces.
Zug* erzeugeAusweichzuege(const Stellung_t& s, const Knoteninfo_t& k, Zug* liste) {
    const int f = s.amZug;
    const Farbblock_t& ich = s.farbe[f];
    const Farbblock_t& gegner = s.farbe[1 - f];
    const int koenig = ich.koenig();
    const Bitboard ohneKoenig = k.belegt ^ bit(koenig);

    // Checkers and the squares their lines cover once the king steps aside.
    const Bitboard diagonal = gegner.bb[Laeufer] | gegner.bb[Dame], orthogonal = gegner.bb[Turm] | gegner.bb[Dame];
    const Bitboard schachgeber = (bauerAngriffe(f, koenig) & gegner.bb[Bauer]) |
                                 (springerAngriffe(koenig) & gegner.bb[Springer]) |
                                 (laeuferAngriffe(koenig, k.belegt) & diagonal) | (turmAngriffe(koenig, k.belegt) & orthogonal);
    Bitboard verboten = k.angriffe[1 - f].angegriffen;
    for (Bitboard b = schachgeber & (diagonal | orthogonal); b; b &= b - 1) {
        const int c = bits::lsb(b);
        // The enemy's rays end at the king, so squares behind him look free. With a rook on e8 and
        // the king on e4, this adds e3. The checker's own square is left out because taking it may
        // be legal; if it is defended, angegriffen already holds it.
        verboten |= gerade(c, koenig) & ~bit(c);
    }
    (void)ohneKoenig;
    for (Bitboard b = koenigAngriffe(koenig) & ~ich.bb[0] & ~verboten; b; b &= b - 1)
        *liste++ = kodiere(koenig, bits::lsb(b), ArtKoenig);
    // More than one bit means double check, which a king move alone can answer.
    if (schachgeber & (schachgeber - 1)) return liste;

    const int c = bits::lsb(schachgeber);
    const Bitboard block = bit(c) | zwischen(koenig, c);
    // A pinned piece cannot answer a single check, as its pin line and the checking line meet at
    // the king alone. The en-passant call below is not filtered by this, so that capture still
    // needs to be tried on the board.
    const Bitboard frei = ~k.angriffe[1 - f].fesselungen;

    // En passant removes a checking pawn that has just made its double push.
    if (s.epFeld && c == s.epFeld + (f == Weiss ? 8 : -8)) liste = enPassantFarbe(s, ich.bb[Bauer], liste);
    liste = bauernzuegeFarbe(s, ich.bb[Bauer] & frei, block, k.belegt, liste);
    liste = erzeugeFigurenzuege(s, Springer, frei, block, k.belegt, liste);
    liste = erzeugeFigurenzuege(s, Laeufer, frei, block, k.belegt, liste);
    // Queens in two steps: diagonal moves with the bishops, straight ones with the rooks.
    for (int i = 0; i < ich.anzahl[Dame]; ++i) {
        const int q = ich.liste[Dame - 1][i];
        if (!((frei >> q) & 1)) continue;
        for (Bitboard b = laeuferAngriffe(q, k.belegt) & block; b; b &= b - 1) *liste++ = kodiere(q, bits::lsb(b), ArtDame);
    }
    liste = erzeugeFigurenzuege(s, Turm, frei, block, k.belegt, liste);
    for (int i = 0; i < ich.anzahl[Dame]; ++i) {
        const int q = ich.liste[Dame - 1][i];
        if (!((frei >> q) & 1)) continue;
        for (Bitboard b = turmAngriffe(q, k.belegt) & block; b; b &= b - 1) *liste++ = kodiere(q, bits::lsb(b), ArtDame);
    }
    return liste;
}

bool istPseudolegal(const Stellung_t& s, const Knoteninfo_t& k, Zug z) {
    if (!(z & 0xffff)) return false;
    Zug zuege[MaxZuege];
    // Comparing with the generated list keeps this test in step with the generators; in check the
    // list holds evasions.
    Zug* ende = erzeugeAlleZuege(s, k, zuege);
    for (Zug* p = zuege; p != ende; ++p)
        if (gleicherZug(*p, z)) return true;
    return false;
}

bool istLegal(const Stellung_t& s, const Knoteninfo_t& k, Zug z) {
    if (!istPseudolegal(s, k, z)) return false;
    // The move is tried on a copy, so the caller's position stays as it was.
    Stellung_t kopie = s;
    Knoteninfo_t neu;
    Ruecknahme_t r;
    return versucheZug(kopie, k, neu, z & 0xffff, r);
}

int zaehleLegaleZuege(const Stellung_t& s, const Knoteninfo_t& k) {
    // The generators leave only two kinds of illegal move: en passant (a
    // capture that may uncover the king) and, outside check, moves of pinned
    // pieces off their pin line. King moves and castling are generated legal,
    // and evasions leave pinned pieces out.
    Zug zuege[MaxZuege];
    Zug* ende = erzeugeAlleZuege(s, k, zuege);
    const int koenig = s.farbe[s.amZug].koenig();
    // The enemy's record names our pinned pieces. In check the set is empty because the evasions
    // leave those pieces out already.
    const Bitboard gefesselt = imSchach(s, k) ? 0 : k.angriffe[1 - s.amZug].fesselungen & s.farbe[s.amZug].bb[0];
    int n = 0;
    for (Zug* p = zuege; p != ende; ++p) {
        if (zugArt(*p) == ArtEnPassant) {
            Stellung_t kopie = s;
            Knoteninfo_t neu;
            Ruecknahme_t r;
            n += versucheZug(kopie, k, neu, *p, r);
        } else if (!((gefesselt >> zugVon(*p)) & 1) || ((gerade(koenig, zugVon(*p)) >> zugNach(*p)) & 1)) {
            // Reached by unpinned pieces and by pinned ones that stay on the line through king and
            // origin: a rook on e4 pinned to a king on e1 may go to e5 but not to d4.
            ++n;
        }
    }
    return n;
}

namespace {

// Adds `z` unless the list already holds it.
inline Zug* einmal(Zug* anfang, Zug* liste, Zug z) {
    for (Zug* p = anfang; p != liste; ++p)
        if (gleicherZug(*p, z)) return liste;
    *liste++ = z;
    return liste;
}

// Pawn captures onto `schlagziele` (promotions as queen only), push
// promotions (queen only), then en passant when its square is a target.
template <int F>
Zug* taktischeBauernzuege(const Stellung_t& s, Bitboard bauern, Bitboard schlagziele, Bitboard ziele, Bitboard belegt,
                          Zug* liste) {
    using R = Bauernrichtung<F>;
    const Bitboard gegner = s.farbe[1 - F].bb[0] & schlagziele;
    const Bitboard a = R::schiebe(bauern & OhneLinieA, R::SchlagA) & gegner;
    const Bitboard h = R::schiebe(bauern & OhneLinieH, R::SchlagH) & gegner;
    // A capture on the last rank is written once, as a queen promotion.
    for (Bitboard b = a; b; b &= b - 1) {
        const int nach = bits::lsb(b);
        *liste++ = kodiere(nach - R::SchlagA, nach, (bit(nach) & R::LetzteReihe) ? ArtUmwDame : ArtBauer);
    }
    for (Bitboard b = h; b; b &= b - 1) {
        const int nach = bits::lsb(b);
        *liste++ = kodiere(nach - R::SchlagH, nach, (bit(nach) & R::LetzteReihe) ? ArtUmwDame : ArtBauer);
    }
    // Push promotions are taken whatever the target masks say; an empty square ahead is enough.
    for (Bitboard b = R::schiebe(bauern, R::Vor) & ~belegt & R::LetzteReihe; b; b &= b - 1)
        *liste++ = kodiere(bits::lsb(b) - R::Vor, bits::lsb(b), ArtUmwDame);
    if (s.epFeld && ((ziele >> s.epFeld) & 1)) liste = enPassant<F>(s, bauern, liste);
    return liste;
}

// Quiet pawn pushes onto `ziele` (single and double).
template <int F>
Zug* bauernSchuebe(Bitboard bauern, Bitboard ziele, Bitboard belegt, Zug* anfang, Zug* liste) {
    using R = Bauernrichtung<F>;
    const Bitboard einfach = R::schiebe(bauern, R::Vor) & ~belegt;
    const Bitboard doppel = R::schiebe(einfach & R::DritteReihe, R::Vor) & ~belegt;
    // The last rank is left out because taktischeBauernzuege has already written those pushes as
    // promotions.
    for (Bitboard b = einfach & ziele & ~R::LetzteReihe; b; b &= b - 1)
        liste = einmal(anfang, liste, kodiere(bits::lsb(b) - R::Vor, bits::lsb(b), ArtBauer));
    for (Bitboard b = doppel & ziele; b; b &= b - 1)
        liste = einmal(anfang, liste, kodiere(bits::lsb(b) - 2 * R::Vor, bits::lsb(b), ArtBauer));
    return liste;
}

}  // namespace

// schachModus grades the extra moves: from 1 on, checks on covered squares are added, and from 2
// on also pawn pushes to the seventh rank. Castling is not generated.
Zug* erzeugeTaktischeZuege(const Stellung_t& s, const Knoteninfo_t& k, Bitboard ziele, int schachModus, Zug* liste) {
    // In check both ziele and schachModus are ignored, and quiet evasions are returned too.
    if (imSchach(s, k)) return erzeugeAusweichzuege(s, k, liste);
    const int f = s.amZug, g = 1 - f;
    const Farbblock_t& ich = s.farbe[f];
    const Farbblock_t& gegner = s.farbe[g];
    const Angriffe_t& meine = k.angriffe[f];
    const Angriffe_t& seine = k.angriffe[g];
    const int ek = gegner.koenig();
    const Bitboard belegt = k.belegt;
    Zug* const anfang = liste;

    // Pawns: captures onto the targets, the last ranks and the checking squares.
    const Bitboard bauernSchach = bauerAngriffe(g, ek);
    const Bitboard schlagziele = ziele | Reihe8 | Reihe1 | bauernSchach;
    liste = f == Weiss ? taktischeBauernzuege<Weiss>(s, ich.bb[Bauer], schlagziele, ziele, belegt, liste)
                       : taktischeBauernzuege<Schwarz>(s, ich.bb[Bauer], schlagziele, ziele, belegt, liste);
    if (schachModus >= 1) {
        // A square is refused when the enemy attacks it twice and we have neither a pawn attack
        // nor two attacks on it.
        const Bitboard sicher = ~seine.doppelt | meine.bauern | meine.doppelt;
        const Bitboard schachFelder = bauernSchach & ~belegt & sicher;
        liste = f == Weiss ? bauernSchuebe<Weiss>(ich.bb[Bauer], schachFelder, belegt, anfang, liste)
                           : bauernSchuebe<Schwarz>(ich.bb[Bauer], schachFelder, belegt, anfang, liste);
        if (schachModus >= 2) {
            const Bitboard siebte = f == Weiss ? 0x000000000000ff00ULL : 0x00ff000000000000ULL;
            // Single steps onto the seventh rank, with or without check: white's e6 (20) goes to
            // e7 (12), and nach + 8 restores the origin. The same push may already be listed as a
            // check, hence einmal.
            const Bitboard einfach = (f == Weiss ? ich.bb[Bauer] >> 8 : ich.bb[Bauer] << 8) & ~belegt & siebte;
            for (Bitboard b = einfach; b; b &= b - 1) {
                const int nach = bits::lsb(b);
                liste = einmal(anfang, liste, kodiere(nach + (f == Weiss ? 8 : -8), nach, ArtBauer));
            }
        }
    }

    // Pieces: onto the targets, and onto their checking squares when these
    // hold an enemy piece or, in the check modes, are safe.
    const Bitboard sicher = ~seine.bauern & ~ich.bb[0] & (~seine.angegriffen | meine.doppelt);
    const Bitboard erlaubt = gegner.bb[0] | (schachModus ? sicher : 0);
    const Bitboard laeuferSchach = laeuferAngriffe(ek, belegt), turmSchach = turmAngriffe(ek, belegt);
    // Indexed by piece type, the squares from which that type would attack the enemy king. The
    // entries for pawn and king are not read by the loop below.
    const Bitboard schachVon[7] = {0, 0, springerAngriffe(ek), laeuferSchach, turmSchach, laeuferSchach | turmSchach, 0};
    for (int typ = Springer; typ <= Dame; ++typ)
        liste = erzeugeFigurenzuege(s, typ, ~Bitboard(0), (ziele | (schachVon[typ] & erlaubt)) & ~ich.bb[0], belegt, liste);
    liste = erzeugeFigurenzuege(s, Koenig, ~Bitboard(0), ziele & ~ich.bb[0] & ~seine.angegriffen, belegt, liste);

    // Discovered checks: a lone piece between one of our sliders and the enemy king steps off the line.
    const Bitboard diagonal = ich.bb[Laeufer] | ich.bb[Dame], gerade_ = ich.bb[Turm] | ich.bb[Dame];
    Bitboard abzug = 0;
    // Rays on an empty board find our sliders lined up with the king, whatever stands between.
    const Bitboard hinter = (laeuferAngriffe(ek, 0) & diagonal) | (turmAngriffe(ek, 0) & gerade_);
    for (Bitboard b = hinter; b; b &= b - 1) {
        const int slider = bits::lsb(b);
        const Bitboard dazwischen = zwischen(ek, slider) & belegt;
        // x & (x - 1) is zero for a single bit, so exactly one piece stands between, and it must
        // be ours. With two, the king would stay shielded after one leaves.
        if (dazwischen && !(dazwischen & (dazwischen - 1)) && (dazwischen & ich.bb[0])) abzug |= dazwischen;
    }
    for (Bitboard b = abzug; b; b &= b - 1) {
        const int von = bits::lsb(b);
        const int typ = figurAuf(s, f, von);
        // A move along the line would keep it blocked. With a rook on e1 and the king on e8, a
        // pawn on e4 uncovers check by capturing but not by pushing.
        Bitboard nach = ~gerade(ek, von) & ~ich.bb[0];
        // In mode 0 discovered checks are limited to captures.
        if (!schachModus) nach &= gegner.bb[0];
        Zug zuege[MaxZuege];
        Zug* ende = zuege;
        if (typ == Bauer) {
            ende = bauernzuegeFarbe(s, bit(von), nach, belegt, zuege);
        } else {
            if (typ == Koenig) nach &= ~seine.angegriffen;
            ende = erzeugeFigurenzuege(s, typ, bit(von), nach, belegt, zuege);
        }
        for (Zug* p = zuege; p != ende; ++p) {
            // Under-promotions stay out of the quiescence moves.
            if (istUmwandlung(*p) && zugArt(*p) != ArtUmwDame) continue;
            // The move may already be listed as a capture or a direct check.
            liste = einmal(anfang, liste, *p);
        }
    }
    return liste;
}
