/*
 * Translates between move text and encoded moves, always relative to a position, since the text
 * alone doesn't tell castling, en passant or the moving piece. Writing turns square numbers into
 * characters; reading coordinates only encodes what is named and leaves legality open. Reading SAN
 * strips marks from the end, works backwards to the target square, collects possible origins and
 * keeps the result only if exactly one is legal. The root list joins both sides: it reads named
 * moves or generates them all, then filters by legality.
 */
#include "board/notation.h"

#include <cstring>

#include "board/angriffe.h"
#include "board/zugmachen.h"

namespace {

bool leerzeichen(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Setting bit 0x20 folds upper case to lower, so 'E' and 'e' both give 4. Callers that need lower
// case must test for it themselves.
int linieVon(char c) {
    const char k = char(c | 0x20);
    return k >= 'a' && k <= 'h' ? k - 'a' : -1;
}
int reiheVon(char c) { return c >= '1' && c <= '8' ? c - '1' : -1; }  // 0 = rank 1

// Squares count from a8 = 0 along the ranks, so the rank is turned round: e4 has file 4 and rank
// index 3, giving (7 - 3) * 8 + 4 = 36.
int feld(int linie, int reihe0) { return (7 - reihe0) * 8 + linie; }

// Promotion kind of a piece letter (English or German), 0 for others.
int umwandlungsArt(char c) {
    switch (c | 0x20) {
        case 'n': case 's': return ArtUmwSpringer;
        case 'b': case 'l': return ArtUmwLaeufer;
        case 'r': case 't': return ArtUmwTurm;
        case 'q': case 'd': return ArtUmwDame;
        default: return 0;
    }
}

// Piece type of an upper-case SAN piece letter, 0 for others.
int sanFigur(char c) {
    // Case matters here: 'B' is a bishop, while 'b' must stay free for the b-file.
    switch (c) {
        case 'N': case 'S': return Springer;
        case 'B': case 'L': return Laeufer;
        case 'R': case 'T': return Turm;
        case 'Q': case 'D': return Dame;
        case 'K': return Koenig;
        default: return 0;
    }
}

// Takes the length separately because liesSan shortens the text by lowering n, without writing a
// zero into it.
bool endetMit(const char* text, int laenge, const char* suffix) {
    const int n = int(std::strlen(suffix));
    return laenge >= n && std::memcmp(text + laenge - n, suffix, size_t(n)) == 0;
}

bool legalImListe(const Stellung_t& s, const Knoteninfo_t& k, Zug z) { return istLegal(s, k, z); }

}  // namespace

char* schreibeZug(const Stellung_t& s, Zug z, char* puffer) {
    const int art = zugArt(z);
    if (art == ArtNull) {
        std::strcpy(puffer, "0000");
        return puffer;
    }
    int von = zugVon(z), nach = zugNach(z);
    if (art == ArtRochade && s.chess960) {
        // A castling move stores the king's target, on the g-file or c-file, whatever the rook's
        // start. In Chess960 that square could be mistaken for a plain king move, so either the
        // O-O form or the rook's square is written.
        const bool kurz = (nach & 7) == 6;
        if (!s.rochadeNotation) {
            std::strcpy(puffer, kurz ? "O-O" : "O-O-O");
            return puffer;
        }
        // Indices 0 to 7 are rank 8, so a castling target there belongs to Black.
        const int farbe = nach < 8 ? Schwarz : Weiss;
        nach = kurz ? s.farbe[farbe].turmKurz : s.farbe[farbe].turmLang;
    }
    char* p = puffer;
    *p++ = char('a' + (von & 7));
    *p++ = char('8' - (von >> 3));
    *p++ = char('a' + (nach & 7));
    *p++ = char('8' - (nach >> 3));
    // The string relies on the promotion kinds following one another as knight, bishop, rook,
    // queen.
    if (istUmwandlung(z)) *p++ = "nbrq"[art - ArtUmwSpringer];
    *p = 0;
    return puffer;
}

// Differs from schreibeZug only for Chess960 castling, where it writes the rook's square without
// consulting rochadeNotation.
char* schreibeUciZug(const Stellung_t& s, Zug z, char* puffer) {
    if (zugArt(z) != ArtRochade || !s.chess960)
        return schreibeZug(s, z, puffer);
    const int von = zugVon(z), nach = zugNach(z);
    const int farbe = nach < 8 ? Schwarz : Weiss;
    const int turm = (nach & 7) == 6 ? s.farbe[farbe].turmKurz : s.farbe[farbe].turmLang;
    puffer[0] = char('a' + (von & 7));
    puffer[1] = char('8' - (von >> 3));
    puffer[2] = char('a' + (turm & 7));
    puffer[3] = char('8' - (turm >> 3));
    puffer[4] = 0;
    return puffer;
}

Zug liesZug(const Stellung_t& s, const char* text) {
    while (leerzeichen(*text)) ++text;
    const int f = s.amZug;
    const Farbblock_t& ich = s.farbe[f];
    const int grund = f == Weiss ? 56 : 0;
    // The long form is tested first because "O-O" is also the beginning of "O-O-O". Neither
    // castling rights nor legality are checked for these spellings.
    if (!std::strncmp(text, "O-O-O", 5) || !std::strncmp(text, "0-0-0", 5) || !std::strncmp(text, "o-o-o", 5))
        return kodiere(ich.koenig(), grund + 2, ArtRochade);
    if (!std::strncmp(text, "O-O", 3) || !std::strncmp(text, "0-0", 3) || !std::strncmp(text, "o-o", 3))
        return kodiere(ich.koenig(), grund + 6, ArtRochade);
    // Stops at the first zero, so text shorter than four characters isn't read past its end.
    if (!text[0] || !text[1] || !text[2] || !text[3]) return 0;
    const int vl = linieVon(text[0]), vr = reiheVon(text[1]), nl = linieVon(text[2]), nr = reiheVon(text[3]);
    if (vl < 0 || vr < 0 || nl < 0 || nr < 0) return 0;
    const int von = feld(vl, vr), nach = feld(nl, nr);
    const int typ = figurAuf(s, f, von);
    if (!typ) return 0;
    if (typ == Bauer) {
        // The fifth character may be the final zero or a space; both yield 0 and lead on to the
        // ordinary pawn moves.
        if (const int u = umwandlungsArt(text[4])) return kodiere(von, nach, u);
        const bool schlag = (s.farbe[1 - f].bb[0] >> nach) & 1;
        // A pawn that changes file without an enemy piece on the target can only mean en passant,
        // as in e5d6 with d6 empty.
        return kodiere(von, nach, (von & 7) == (nach & 7) || schlag ? ArtBauer : ArtEnPassant);
    }
    if (typ == Koenig) {
        const bool kurzRecht = s.rochade & (f == Weiss ? WeissKurz : SchwarzKurz);
        const bool langRecht = s.rochade & (f == Weiss ? WeissLang : SchwarzLang);
        // Two spellings are accepted: e1g1 from the king's usual square, and the king onto its own
        // rook. Both need the castling right, and both are encoded with the g-file or c-file
        // target. Without the right the text is read as a plain king move.
        if (von == grund + 4 && nach == grund + 6 && kurzRecht) return kodiere(von, nach, ArtRochade);
        if (von == grund + 4 && nach == grund + 2 && langRecht) return kodiere(von, nach, ArtRochade);
        if (nach == ich.turmKurz && kurzRecht) return kodiere(von, grund + 6, ArtRochade);
        if (nach == ich.turmLang && langRecht) return kodiere(von, grund + 2, ArtRochade);
        return kodiere(von, nach, ArtKoenig);
    }
    // For the remaining pieces the move kind is the piece type itself.
    return kodiere(von, nach, typ);
}

Zug liesSan(const Stellung_t& s, const Knoteninfo_t& k, const char* text) {
    while (leerzeichen(*text)) ++text;
    int n = int(strnlen(text, 64));
    if (n >= 64) return 0;

    // Decorations from the end: check or mate, en passant, annotation, once each.
    bool schach = false, matt = false, ep = false, glosse = false;
    for (bool weiter = true; weiter;) {
        weiter = false;
        while (n > 0 && leerzeichen(text[n - 1])) --n;
        // The two-character marks come first: otherwise "!!" would lose one "!" and the second
        // would be refused as a repeat.
        static constexpr const char* Glossen[] = {"!!", "??", "!?", "?!", "!", "?"};
        for (const char* g : Glossen)
            if (endetMit(text, n, g)) {
                if (glosse) return 0;
                glosse = weiter = true;
                n -= int(std::strlen(g));
                break;
            }
        if (weiter) continue;
        if (endetMit(text, n, "++") || endetMit(text, n, "#") || endetMit(text, n, "+")) {
            if (schach || matt) return 0;
            // "++" is read as mate, like "#", not as double check.
            const bool zweifach = endetMit(text, n, "++");
            if (zweifach || text[n - 1] == '#') matt = true;
            else schach = true;
            n -= zweifach ? 2 : 1;
            weiter = true;
            continue;
        }
        static constexpr const char* EpMarken[] = {"e. p.", "e.p.", "ep"};
        for (const char* m : EpMarken)
            if (endetMit(text, n, m)) {
                if (ep) return 0;
                ep = weiter = true;
                n -= int(std::strlen(m));
                break;
            }
    }
    // What remains runs from "e4" with two characters to "exd8=Q" with six.
    if (n < 2 || n > 6) return 0;

    const int f = s.amZug;
    const Farbblock_t& ich = s.farbe[f];
    const int grund = f == Weiss ? 56 : 0;
    Zug zug = 0;
    if ((n == 5 && (!std::strncmp(text, "O-O-O", 5) || !std::strncmp(text, "0-0-0", 5))) ||
        (n == 3 && (!std::strncmp(text, "O-O", 3) || !std::strncmp(text, "0-0", 3)))) {
        const bool kurz = n == 3;
        if (!(s.rochade & (kurz ? (f == Weiss ? WeissKurz : SchwarzKurz) : (f == Weiss ? WeissLang : SchwarzLang))))
            return 0;
        zug = kodiere(ich.koenig(), grund + (kurz ? 6 : 2), ArtRochade);
        if (!legalImListe(s, k, zug)) return 0;
    } else {
        int typ = sanFigur(text[0]);
        int anfang = 1;  // first character of the disambiguation
        if (!typ) {
            // linieVon accepts capitals too, so the second test keeps a text such as "E4" from
            // passing as a pawn move.
            if (linieVon(text[0]) < 0 || text[0] < 'a') return 0;
            typ = Bauer;
            anfang = 0;
        }
        int ende = n, umwandlung = 0;
        // "e8=Q" shrinks from 4 characters to 2, dropping first the letter and then the sign;
        // "e8Q" works as well. A king is no promotion piece.
        if (ende >= 1 && sanFigur(text[ende - 1]) && text[ende - 1] != 'K') {
            umwandlung = umwandlungsArt(text[ende - 1]);
            --ende;
            if (ende >= 1 && (text[ende - 1] == '=' || text[ende - 1] == '/')) --ende;
        }
        if (ende - anfang < 2) return 0;
        const int zl = linieVon(text[ende - 2]), zr = reiheVon(text[ende - 1]);
        if (zl < 0 || zr < 0) return 0;
        const int ziel = feld(zl, zr);
        int trenner = ende - 2;  // end of the disambiguation
        const bool schlag = trenner > anfang && text[trenner - 1] == 'x';
        const bool strich = trenner > anfang && text[trenner - 1] == '-';
        if (schlag || strich) --trenner;
        const bool gegnerAufZiel = (s.farbe[1 - f].bb[0] >> ziel) & 1;
        // 0 can stand for no en passant square because square 0 is a8, where no such capture ends.
        const bool aufEp = typ == Bauer && s.epFeld && ziel == s.epFeld;
        if (gegnerAufZiel && !schlag) return 0;
        if (!gegnerAufZiel && schlag && !aufEp) return 0;
        if (strich && gegnerAufZiel) return 0;

        // Candidate origins.
        Bitboard kandidaten;
        int art = typ;
        if (typ == Bauer) {
            const int zurueck = f == Weiss ? 8 : -8;
            art = umwandlung ? umwandlung : ArtBauer;
            if (schlag) {
                // Looks backwards from the target: the squares an enemy pawn there would attack
                // are those from which our pawns can capture onto it.
                kandidaten = bauerAngriffe(1 - f, ziel) & ich.bb[Bauer];
                if (aufEp && !gegnerAufZiel) art = ArtEnPassant;
            } else {
                const int hinter = ziel + zurueck;
                // The range test prevents a shift outside the 64 bits, as for a White pawn move to
                // e1, where hinter would be 68.
                kandidaten = hinter >= 0 && hinter < 64 ? ich.bb[Bauer] & bit(hinter) : 0;
                const int vierte = f == Weiss ? 3 : 4;  // rank index of the double-push destination
                // For White's e4 (36) the pawn is sought on e3 (44) first and only then on e2
                // (52). A nearer pawn thus takes precedence over the double push.
                if (!kandidaten && zr == vierte) kandidaten = ich.bb[Bauer] & bit(hinter + zurueck);
            }
        } else if (typ == Koenig) {
            kandidaten = ich.bb[Koenig];
        } else {
            // Piece attacks work both ways, so the attacks from the target square meet just those
            // pieces that could reach it.
            Bitboard a = typ == Springer ? springerAngriffe(ziel)
                         : typ == Laeufer ? laeuferAngriffe(ziel, k.belegt)
                         : typ == Turm ? turmAngriffe(ziel, k.belegt)
                                       : dameAngriffe(ziel, k.belegt);
            kandidaten = a & ich.bb[typ];
        }
        if (umwandlung && typ != Bauer) return 0;
        // Disambiguation by file or rank.
        for (int i = anfang; i < trenner; ++i) {
            const char c = text[i];
            // In "Nbd7" the 'b' shifts the a-file by 1; a '3' shifts rank 8 by 40 bits. Given
            // both, the masks combine to a single square.
            if (c >= 'a' && c <= 'h') kandidaten &= LinieA << (c - 'a');
            else if (c >= '1' && c <= '8') kandidaten &= Reihe8 << (8 * ('8' - c));
            else return 0;
        }
        int anzahl = 0;
        for (Bitboard b = kandidaten; b; b &= b - 1) {
            const Zug z = kodiere(bits::lsb(b), ziel, art);
            // Only legal origins are counted, so "Nd2" is unambiguous if the second knight that
            // reaches d2 is pinned. None or several leave the text unread.
            if (legalImListe(s, k, z)) {
                zug = z;
                ++anzahl;
            }
        }
        if (anzahl != 1) return 0;
    }

    if (ep && zugArt(zug) != ArtEnPassant) return 0;
    // A claimed check or mate must be true, so the move is tried on a copy. The reverse isn't
    // demanded: a missing mark is accepted, and so is "+" on a mating move.
    if (schach || matt) {
        Stellung_t kopie = s;
        Knoteninfo_t neu;
        Ruecknahme_t r;
        if (!macheZug(kopie, k, neu, zug, r)) return 0;
        if (!imSchach(kopie, neu)) return 0;
        if (matt && zaehleLegaleZuege(kopie, neu) != 0) return 0;
    }
    return zug;
}

Zug* wurzelzugListe(const Stellung_t& s, const Knoteninfo_t& k, const char* text, int modus, Zug* liste, int platz) {
    Zug kandidaten[MaxZuege];
    Zug* kEnde = kandidaten;
    Zug genannt[MaxZuege];
    int nGenannt = 0;
    if (text) {
        // Coordinate moves separated by white space, until one does not read.
        const char* p = text;
        for (;;) {
            while (leerzeichen(*p)) ++p;
            if (!*p) break;
            const Zug z = liesZug(s, p);
            if (!z) break;
            bool doppelt = false;
            // Duplicates are dropped here because in modus 0 this list becomes the result
            // directly, in the order named.
            for (int i = 0; i < nGenannt; ++i) doppelt |= gleicherZug(genannt[i], z);
            if (!doppelt && nGenannt < MaxZuege) genannt[nGenannt++] = z;
            while (*p && !leerzeichen(*p)) ++p;
        }
    }
    // A text that names no readable move gives an empty list in this mode, not all moves.
    if (modus == 0 && text) {
        for (int i = 0; i < nGenannt; ++i) *kEnde++ = genannt[i];
    } else {
        kEnde = erzeugeAlleZuege(s, k, kandidaten);
    }
    Zug* ende = liste;
    for (Zug* p = kandidaten; p != kEnde && ende - liste < platz; ++p)
        if (istLegal(s, k, *p)) *ende++ = *p;
    if (modus == 1 && text)
        for (int i = 0; i < nGenannt; ++i)
            for (Zug* p = liste; p != ende; ++p)
                if (gleicherZug(*p, genannt[i])) {
                    *p = *--ende;
                    // The last move fills the gap, so excluding moves changes the order of the
                    // list. The search for this name ends at once, as each move stands in the list
                    // only once.
                    break;
                }
    return ende;
}
