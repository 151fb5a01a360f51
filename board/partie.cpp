/*
 * Turns FEN text and Chess960 numbers into positions and keeps the key record by which draws are
 * judged. liesFen fills a Stellung_t field by field and rebuilds the lists midway, because the
 * later tests need the king squares. setzePartie then computes the node info and starts the key
 * history. From there partieZug makes one move at a time on the same record, and remisArt reads
 * draws from the history's length and contents. The length doubles as the fifty-move count, so any
 * change to the history must keep both meanings.
 */
#include "board/partie.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "board/angriffe.h"
#include "board/zugmachen.h"

namespace {

const char* ueberspringe(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

void leere(Stellung_t& s) {
    // Zero gives empty bitboards, white to move and no en-passant square. The rook squares need
    // their classical values, since pruefeRochade leaves them alone where no castling right exists
    // and would otherwise raise chess960.
    std::memset(&s, 0, sizeof s);
    s.farbe[Weiss].turmLang = 56;
    s.farbe[Weiss].turmKurz = 63;
    s.farbe[Schwarz].turmLang = 0;
    s.farbe[Schwarz].turmKurz = 7;
}

int typVonBuchstabe(char c) {
    switch (c) {
        case 'p': return Bauer;
        case 'n': return Springer;
        case 'b': return Laeufer;
        case 'r': return Turm;
        case 'q': return Dame;
        case 'k': return Koenig;
        default: return 0;
    }
}

bool istLinie(char c) { return (c >= 'a' && c <= 'h') || (c >= 'A' && c <= 'H'); }
int linieVon(char c) { return (c | 0x20) - 'a'; }

// Castling rights as parsed: for each right (bit 0..3), an optional file the
// right is narrowed to (-1 = any).
struct Rochadefeld_t {
    int rechte = 0;
    int linie[4] = {-1, -1, -1, -1};
};

int rechtIndex(int recht) { return recht == 1 ? 0 : recht == 2 ? 1 : recht == 4 ? 2 : 3; }

// Checks the castling rights against the board and finds the castling rooks.
bool pruefeRochade(Stellung_t& s, Rochadefeld_t& rf) {
    // A right of a colour whose king is not on its back rank cannot be used.
    for (int f = 0; f < 2; ++f) {
        const int k = s.farbe[f].koenig();
        // The rights are dropped and the FEN stays valid. With the white king on e2, KQkq (15)
        // shrinks to kq (12).
        if ((k >> 3) != (f == Weiss ? 7 : 0)) rf.rechte &= f == Weiss ? ~3 : ~12;
    }
    // The rook squares of both colours are kept as mirror images, so when both sides can castle
    // their kings must share a file.
    if ((rf.rechte & 3) && (rf.rechte & 12) && (s.farbe[0].koenig() & 7) != (s.farbe[1].koenig() & 7)) return false;
    int gefunden[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 4; ++i) {
        const int recht = 1 << i, f = i / 2;
        if (!(rf.rechte & recht)) continue;
        const bool kurz = (i % 2) == 0;
        const int grund = f == Weiss ? 56 : 0, k = s.farbe[f].koenig() & 7;
        const Bitboard tuerme = s.farbe[f].bb[Turm];
        // Walk from the h-file (king side) or the a-file (queen side) towards the king.
        for (int l = kurz ? 7 : 0; kurz ? l > k : l < k; l += kurz ? -1 : 1) {
            // A file letter narrows the search to that rook; without one the outermost rook wins.
            // With the king on e1 and rooks on g1 and h1, K finds h1 and KG finds g1.
            if (rf.linie[i] >= 0 && rf.linie[i] != l) continue;
            if ((tuerme >> (grund + l)) & 1) {
                gefunden[i] = l;
                break;
            }
        }
        // A right without a matching rook rejects the whole FEN. This also catches a letter naming
        // the king's own file, since the walk stops before it.
        if (gefunden[i] < 0) return false;
    }
    // Both colours' rook squares stay mirror images of each other.
    for (int seite = 0; seite < 2; ++seite) {
        const int w = gefunden[seite], b = gefunden[seite + 2];
        if (w >= 0 && b >= 0 && w != b) return false;
        // Either colour's rook sets the square for both: a white rook found on g1 also gives black
        // turmKurz 6, which is g8.
        const int l = w >= 0 ? w : b;
        if (l < 0) continue;
        if (seite == 0) {
            s.farbe[Weiss].turmKurz = std::uint8_t(56 + l);
            s.farbe[Schwarz].turmKurz = std::uint8_t(l);
        } else {
            s.farbe[Weiss].turmLang = std::uint8_t(56 + l);
            s.farbe[Schwarz].turmLang = std::uint8_t(l);
        }
    }
    s.rochade = std::uint8_t(rf.rechte);
    // The flag is raised here but not cleared, as liesFen may have set it for a file letter.
    // White's rook squares are enough to test because black's mirror them.
    if (s.farbe[Weiss].turmKurz != 63 || s.farbe[Weiss].turmLang != 56 ||
        ((s.rochade & 3) && s.farbe[Weiss].koenig() != 60) || ((s.rochade & 12) && s.farbe[Schwarz].koenig() != 4))
        s.chess960 = 1;
    return true;
}

// Reads a decimal integer with saturation to the int range; false when no digits.
bool liesZahl(const char*& p, long long& wert) {
    p = ueberspringe(p);
    char* ende = nullptr;
    errno = 0;
    const long long v = std::strtoll(p, &ende, 10);
    // Without digits strtoll leaves ende at the start, which tells a missing field from a written
    // 0.
    if (ende == p) return false;
    wert = v;  // strtoll saturates on overflow
    p = ende;
    return true;
}

}  // namespace

void setzeGrundstellung(Stellung_t& s) {
    leere(s);
    s.rochade = 15;
    constexpr int Grundreihe[8] = {Turm, Springer, Laeufer, Dame, Koenig, Laeufer, Springer, Turm};
    for (int l = 0; l < 8; ++l) {
        s.farbe[Schwarz].bb[Grundreihe[l]] |= bit(l);
        s.farbe[Schwarz].bb[Bauer] |= bit(8 + l);
        s.farbe[Weiss].bb[Bauer] |= bit(48 + l);
        s.farbe[Weiss].bb[Grundreihe[l]] |= bit(56 + l);
    }
    baueListen(s);
}

const char* liesFen(Stellung_t& s, const char* text) {
    leere(s);
    const char* p = ueberspringe(text);
    // Placement.
    int linie = 0, zeile = 0;
    // FEN order is square order: zeile 0 is the eighth rank, and the square is zeile * 8 + linie.
    for (; *p && *p != ' ' && *p != '\t'; ++p) {
        const char c = *p;
        if (c >= '1' && c <= '8') {
            linie += c - '0';
            if (linie > 8) return nullptr;
        } else if (c == '/') {
            // A slash needs a full rank before it, and an eighth slash would open a ninth rank.
            if (linie != 8 || ++zeile > 7) return nullptr;
            linie = 0;
        } else if (const int typ = typVonBuchstabe(char(c | 0x20))) {
            if (linie >= 8) return nullptr;
            const int farbe = (c >= 'a') ? Schwarz : Weiss;
            s.farbe[farbe].bb[typ] |= bit(zeile * 8 + linie);
            ++linie;
        } else {
            return nullptr;
        }
    }
    // Exactly eight ranks of eight squares.
    if (zeile != 7 || linie != 8) return nullptr;
    // Side to move.
    p = ueberspringe(p);
    if (*p == 'w' || *p == 'W') s.amZug = Weiss;
    else if (*p == 'b' || *p == 'B') s.amZug = Schwarz;
    else return nullptr;
    ++p;
    if (*p && *p != ' ' && *p != '\t') return nullptr;

    // Counts and lists. Each type's limit holds for its pieces plus the pawns
    // that could still promote to it, so no promotion can push a piece list
    // past its ten slots.
    for (int f = 0; f < 2; ++f) {
        const Farbblock_t& fb = s.farbe[f];
        Bitboard alle = 0;
        for (int t = 1; t <= 6; ++t) alle |= fb.bb[t];
        const int bauern = bits::popcount(fb.bb[Bauer]);
        if (bits::popcount(alle) > 16 || bauern > 8 || bits::popcount(fb.bb[Springer]) + bauern > 10 ||
            bits::popcount(fb.bb[Laeufer]) + bauern > 10 || bits::popcount(fb.bb[Turm]) + bauern > 10 ||
            bits::popcount(fb.bb[Dame]) + bauern > 9 || bits::popcount(fb.bb[Koenig]) != 1)
            return nullptr;
        // A pawn on the first or last rank could never have got there, and
        // its moves would leave the board.
        if (fb.bb[Bauer] & (Reihe1 | Reihe8)) return nullptr;
    }
    // This must come before the remaining fields: koenig() reads the lists, and the en-passant and
    // check tests use bb[0].
    baueListen(s);

    // Castling.
    p = ueberspringe(p);
    Rochadefeld_t rf;
    if (*p == '-') {
        ++p;
    } else {
        for (; *p && *p != ' ' && *p != '\t'; ++p) {
            const char c = *p;
            int recht = 0;
            switch (c) {
                case 'K': recht = WeissKurz; break;
                case 'Q': recht = WeissLang; break;
                case 'k': recht = SchwarzKurz; break;
                case 'q': recht = SchwarzLang; break;
                default: break;
            }
            if (recht) {
                rf.rechte |= recht;
                s.rochadeNotation = 0;
                // schreibeFen writes such a letter after the right when another rook stands
                // further out, so it has to be read back here.
                if (istLinie(p[1])) {
                    rf.linie[rechtIndex(recht)] = linieVon(*++p);
                    s.chess960 = 1;
                }
            } else if (istLinie(c)) {
                const int farbe = c < 'a' ? Weiss : Schwarz, l = linieVon(c);
                // A bare letter names a rook, and the king's file decides the side: with the king
                // on f1, H is the short right and A the long one.
                const bool kurz = l > (s.farbe[farbe].koenig() & 7);
                recht = farbe == Weiss ? (kurz ? WeissKurz : WeissLang) : (kurz ? SchwarzKurz : SchwarzLang);
                rf.rechte |= recht;
                rf.linie[rechtIndex(recht)] = l;
                s.chess960 = 1;
                s.rochadeNotation = 1;
            } else {
                return nullptr;
            }
        }
    }
    if (!pruefeRochade(s, rf)) return nullptr;

    // En passant: kept only when the capture is really possible on the board.
    p = ueberspringe(p);
    if (*p == '-') {
        ++p;
    } else {
        // The skipped square lies on rank 6 with white to move and on rank 3 with black. An absent
        // field fails here too.
        if (!istLinie(*p) || p[1] != (s.amZug == Weiss ? '6' : '3')) return nullptr;
        const int ep = (s.amZug == Weiss ? 16 : 40) + linieVon(*p);
        p += 2;
        const int vor = s.amZug == Weiss ? 8 : -8;  // the double-stepped pawn stands beyond the square
        const Bitboard angreifer = bauerAngriffe(1 - s.amZug, ep) & s.farbe[s.amZug].bb[Bauer];
        const Bitboard belegt = s.farbe[0].bb[0] | s.farbe[1].bb[0];
        // For e6 (20) with white to move, a black pawn must stand on e5 (28) while e6 and e7 (12)
        // are empty. Otherwise epFeld stays 0 and the FEN is still accepted, so a useless square
        // does not alter the hash key.
        if (angreifer && ((s.farbe[1 - s.amZug].bb[Bauer] >> (ep + vor)) & 1) && !((belegt >> ep) & 1) &&
            !((belegt >> (ep - vor)) & 1))
            s.epFeld = std::uint8_t(ep);
    }
    if (*p && *p != ' ' && *p != '\t') return nullptr;

    // The side not to move must not be in check.
    const int gegner = 1 - s.amZug;
    if (feldAngegriffen(s, s.farbe[0].bb[0] | s.farbe[1].bb[0], s.farbe[gegner].koenig(), s.amZug)) return nullptr;
    return p;
}

char* schreibeFen(const Stellung_t& s, char* puffer) {
    static constexpr char Buchstaben[2][7] = {{' ', 'P', 'N', 'B', 'R', 'Q', 'K'}, {' ', 'p', 'n', 'b', 'r', 'q', 'k'}};
    char* p = puffer;
    for (int zeile = 0; zeile < 8; ++zeile) {
        int leer = 0;
        for (int l = 0; l < 8; ++l) {
            const int feld = zeile * 8 + l;
            char c = 0;
            for (int f = 0; f < 2 && !c; ++f)
                if (const int t = figurAuf(s, f, feld)) c = Buchstaben[f][t];
            if (!c) {
                ++leer;
                continue;
            }
            if (leer) *p++ = char('0' + leer);
            leer = 0;
            *p++ = c;
        }
        if (leer) *p++ = char('0' + leer);
        if (zeile < 7) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = s.amZug == Weiss ? 'w' : 'b';
    *p++ = ' ';
    if (!s.rochade) *p++ = '-';
    for (int i = 0; i < 4; ++i) {
        if (!(s.rochade & (1 << i))) continue;
        const int f = i / 2;
        const bool kurz = (i % 2) == 0;
        const char buchstabe = "KQkq"[i];
        *p++ = buchstabe;
        // Name the rook's file when another own rook stands beyond it.
        const int turm = kurz ? s.farbe[f].turmKurz : s.farbe[f].turmLang;
        const int grund = f == Weiss ? 56 : 0;
        // Without the extra letter liesFen would pick the outermost rook. For a castling rook on
        // g1 and another on h1 the output is KG.
        Bitboard jenseits = 0;
        for (int l = (turm & 7) + (kurz ? 1 : -1); l >= 0 && l < 8; l += kurz ? 1 : -1) jenseits |= bit(grund + l);
        if (jenseits & s.farbe[f].bb[Turm]) *p++ = char((f == Weiss ? 'A' : 'a') + (turm & 7));
    }
    *p++ = ' ';
    if (s.epFeld) {
        *p++ = char('a' + (s.epFeld & 7));
        *p++ = s.amZug == Weiss ? '6' : '3';
    } else {
        *p++ = '-';
    }
    *p = 0;
    return puffer;
}

bool setzePartie(Partie_t& p, Knoteninfo_t& k, const char* text) {
    if (!text) {
        setzeGrundstellung(p.stellung);
        berechneKnoteninfo(p.stellung, k);
        setzePartie(p, p.stellung, k.schluessel);
        return true;
    }
    const char* rest = liesFen(p.stellung, text);
    // By now the position may be partly overwritten while k and the history are still the old
    // ones, so the record needs a new setup before use.
    if (!rest) return false;
    berechneKnoteninfo(p.stellung, k);
    long long halbzuege = 0;
    if (!liesZahl(rest, halbzuege) || halbzuege < 0) halbzuege = 0;
    if (halbzuege >= 100) halbzuege = 0;
    p.historienLaenge = int(halbzuege) + 1;
    // The keys before the FEN are unknown, so zeros fill their places and keep the length right. A
    // clock of 12 gives length 13 with the current key in historie[12].
    for (int i = 0; i < halbzuege; ++i) p.historie[i] = 0;
    p.historie[halbzuege] = k.schluessel;
    return true;
}

// The key is taken as given and must belong to s. Passing p.stellung itself as s is fine, as the
// start-position path does.
void setzePartie(Partie_t& p, const Stellung_t& s, std::uint64_t schluessel) {
    p.stellung = s;
    p.historienLaenge = 1;
    p.historie[0] = schluessel;
}

// Takes the number apart into digits: n % 4 and (n / 4) % 4 place the bishops on opposite colours,
// (n / 16) % 6 the queen, n / 96 the knights. For 518 the bishops go to f and c, the queen to free
// file 2 (d), and knight pair {1, 3} to g and b, which leaves a, e and h: rnbqkbnr.
void fen960(unsigned nummer, char* puffer) {
    const unsigned n = nummer % 960;
    char reihe[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    reihe[2 * (n % 4) + 1] = 'b';
    reihe[2 * ((n / 4) % 4)] = 'b';
    // The index drops on free files alone, so 0 means the first empty one from the a-file.
    auto setzeFrei = [&](unsigned index, char c) {
        for (int l = 0; l < 8; ++l)
            if (!reihe[l] && index-- == 0) {
                reihe[l] = c;
                return;
            }
    };
    setzeFrei((n / 16) % 6, 'q');
    static constexpr int Paare[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    const int* paar = Paare[n / 96];
    setzeFrei(unsigned(paar[1]), 'n');  // the later one first, so the earlier index still counts the same squares
    setzeFrei(unsigned(paar[0]), 'n');
    // Three files are left, and filling them in this order puts the king between the rooks.
    setzeFrei(0, 'r');
    setzeFrei(0, 'k');
    setzeFrei(0, 'r');
    char* p = puffer;
    for (char c : reihe) *p++ = c;
    // These 27 bytes carry no terminator; the final copy of 14 brings it.
    std::memcpy(p, "/pppppppp/8/8/8/8/PPPPPPPP/", 27);
    p += 27;
    for (char c : reihe) *p++ = char(c - 32);
    std::memcpy(p, " w KQkq - 0 1", 14);
}

void setzePartie960(Partie_t& p, Knoteninfo_t& k, unsigned nummer) {
    char fen[100];
    fen960(nummer, fen);
    if (!setzePartie(p, k, fen)) (void)setzePartie(p, k, nullptr);
    p.historienLaenge = 1;
    p.historie[0] = k.schluessel;
}

int zaehleWiederholungen(const Partie_t& p, std::uint64_t schluessel) {
    int n = 0;
    // The last entry is the current position and is skipped, otherwise the current key would count
    // itself.
    for (int i = 0; i < p.historienLaenge - 1; ++i) n += p.historie[i] == schluessel;
    return n;
}

// The first matching test wins: fifty moves, then material, then repetition. A length above 100
// means 100 reversible half-moves, as the length is the counter plus one. One earlier occurrence
// gives Wiederholt, two or more DreifachWiederholt.
int remisArt(const Partie_t& p, std::uint64_t schluessel, bool fuenfzigPruefen) {
    if (fuenfzigPruefen && p.historienLaenge > 100) return FuenfzigZuege;
    if (unzureichendesMaterial(p.stellung)) return ZuWenigMaterial;
    const int n = zaehleWiederholungen(p, schluessel);
    return n == 0 ? KeinRemis : n == 1 ? Wiederholt : DreifachWiederholt;
}

bool partieZug(Partie_t& p, Zug z, const Knoteninfo_t& alt, Knoteninfo_t& neu) {
    Ruecknahme_t r;
    if (!macheZug(p.stellung, alt, neu, z, r)) return false;
    const int art = zugArt(z);
    // After a capture, pawn move or promotion no earlier position can come back, so the old keys
    // go. Castling does not reset, because the length is also the fifty-move counter.
    const bool unumkehrbar = r.opferTyp || art == ArtBauer || art == ArtEnPassant || istUmwandlung(z);
    if (unumkehrbar) {
        p.historienLaenge = 1;
        p.historie[0] = neu.schluessel;
    } else if (p.historienLaenge <= 100) {
        p.historie[p.historienLaenge++] = neu.schluessel;
    } else {
        // Full: drop the oldest key so the last entry stays the current position.
        std::memmove(p.historie, p.historie + 1, sizeof(std::uint64_t) * (MaxHistorie - 1));
        p.historie[MaxHistorie - 1] = neu.schluessel;
    }
    return true;
}
