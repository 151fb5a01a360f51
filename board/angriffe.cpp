/*
 * Fills the global look-up tables once, through the constructor of a static object, and answers
 * two questions from them: whether a king and pawn beat a bare king, and what a capture wins once
 * both sides have recaptured. Squares are row * 8 + file with row 0 as rank 8, so white pawns move
 * towards smaller numbers. Leaper attacks come first because the king zones, the two-jump knight
 * sets and the pawn endgame are derived from them. Slider cells are computed by walking rays and
 * stored under the same product the inline look-ups in the header form later.
 */
#include "board/angriffe.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/magie_daten.h"

Angriffstabellen_t Tabellen;

namespace bits {
// Entry 0 is not written at start-up; it relies on static storage being zeroed, and the recurrence
// for the other entries builds on it.
std::uint8_t PopTabelle[65536];
std::int8_t DeBruijnTabelle[64];
}  // namespace bits

namespace {

// The slider attack sets of all 128 squares share this one array; the stored
// factors let squares overlap where their cells coincide.
Bitboard SliderTabelle[SliderTabelleGroesse];

// KPK: 24 pawn squares (files a-d, ranks 7..2), one 8,192-byte block each;
// cell = strongToMove * 4096 + weakKing * 64 + strongKing.
constexpr int KpkBlock = 8192;
std::uint8_t KpkTabelle[24 * KpkBlock];
int KpkIndex[64];  // block offset of a pawn square, -1 for others

// The order of the values matters: 0 is undecided, 1 to 125 are plies to promotion, and the two
// non-wins lie above them. A single comparison with KpkRemis therefore separates wins from draws
// and impossible positions.
constexpr std::uint8_t KpkUnmoeglich = 127, KpkRemis = 126, KpkOffen = 0;

bool aufBrett(int linie, int reihe) { return linie >= 0 && linie < 8 && reihe >= 0 && reihe < 8; }

// Attacks by walking rays from `feld` until the first blocker (included).
Bitboard strahlen(int feld, Bitboard belegt, const int (*richtungen)[2]) {
    // The step comes before the test, so `feld` itself is never part of the result, even when it
    // is set in `belegt`.
    Bitboard b = 0;
    for (int r = 0; r < 4; ++r) {
        int l = feld & 7, z = feld >> 3;
        for (;;) {
            l += richtungen[r][0];
            z += richtungen[r][1];
            if (!aufBrett(l, z)) break;
            b |= bit(z * 8 + l);
            if (belegt & bit(z * 8 + l)) break;
        }
    }
    return b;
}

constexpr int LaeuferRichtungen[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int TurmRichtungen[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

Bitboard sprungZiele(int feld, const int (*spruenge)[2], int n) {
    Bitboard b = 0;
    for (int i = 0; i < n; ++i) {
        int l = (feld & 7) + spruenge[i][0], z = (feld >> 3) + spruenge[i][1];
        if (aufBrett(l, z)) b |= bit(z * 8 + l);
    }
    return b;
}

// Stores, for each square, the attack set of every subset of its relevant squares. `shift` must
// match the look-up in the header (55 for bishops, 52 for rooks), and bishops are recognised by
// the address of their direction array, so a copy of that array would take the rook branch.
void fuelleSlider(Magie_t* magie, const MagieKonstante_t* konst, const int (*richtungen)[2], int shift) {
    for (int feld = 0; feld < 64; ++feld) {
        Bitboard maske = strahlen(feld, 0, richtungen);
        // Drop the edge squares that do not change the attack set.
        const int l = feld & 7, z = feld >> 3;
        // An edge is kept when the rook stands on it, since blockers along that edge do matter. On
        // a8 (square 0) only the h file and rank 1 are dropped, which leaves b8 to g8 and a7 to
        // a2: 12 squares.
        Bitboard rand = 0;
        if (l != 0) rand |= LinieA;
        if (l != 7) rand |= LinieA << 7;
        if (z != 0) rand |= Reihe8;
        if (z != 7) rand |= Reihe1;
        if (richtungen == LaeuferRichtungen)
            maske &= 0x007e7e7e7e7e7e00ULL;
        else
            maske &= ~rand;
        Magie_t& m = magie[feld];
        m.komplement = ~maske;
        m.faktor = konst[feld].faktor;
        m.basis = SliderTabelle + konst[feld].offset;
        // Walks all subsets of the mask, starting with the empty one. Subtracting 1 and masking
        // gives the next smaller subset and wraps from 0 to the full mask: for mask 101 the order
        // is 000, 101, 100, 001, and the return to 000 ends the loop. The test must stand at the
        // end, or the empty set would stop it at once.
        Bitboard teil = 0;
        do {
            // `teil | komplement` equals `belegt | komplement` for any board whose relevant
            // squares hold `teil`, so the look-up reaches this same cell. The cast is legal
            // because the array behind `basis` is not const.
            Bitboard* zelle = const_cast<Bitboard*>(m.basis) + (((teil | m.komplement) * m.faktor) >> shift);
            *zelle = strahlen(feld, teil, richtungen);
            teil = (teil - 1) & maske;
        } while (teil);
    }
}

void baueLeaper() {
    constexpr int KoenigSchritte[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    constexpr int SpringerSpruenge[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int f = 0; f < 64; ++f) {
        Tabellen.koenig[f] = sprungZiele(f, KoenigSchritte, 8);
        Tabellen.springer[f] = sprungZiele(f, SpringerSpruenge, 8);
        // White pawns capture towards smaller square numbers.
        constexpr int WeissSchlag[2][2] = {{-1, -1}, {1, -1}};
        constexpr int SchwarzSchlag[2][2] = {{-1, 1}, {1, 1}};
        Tabellen.bauer[Weiss][f] = sprungZiele(f, WeissSchlag, 2);
        Tabellen.bauer[Schwarz][f] = sprungZiele(f, SchwarzSchlag, 2);
    }
    // Needs a second loop, as it reads the king and knight sets of other squares, which must all
    // be finished. The scan uses the builtin because the De Bruijn table is not filled yet at this
    // point of the start-up.
    for (int f = 0; f < 64; ++f) {
        Bitboard zone = bit(f) | Tabellen.koenig[f], zwei = 0;
        for (Bitboard b = Tabellen.koenig[f]; b; b &= b - 1) zone |= Tabellen.koenig[__builtin_ctzll(b)];
        // Each jump can be taken back, so the two-move set of a knight contains its own square
        // `f`.
        for (Bitboard b = Tabellen.springer[f]; b; b &= b - 1) zwei |= Tabellen.springer[__builtin_ctzll(b)];
        Tabellen.koenigZone[f] = zone;
        Tabellen.springerZwei[f] = zwei;
    }
}

void baueGeraden() {
    constexpr int Richtungen[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            // These defaults remain for pairs that share no line and for a == b. All bits set
            // means that masking with `gerade` then restricts nothing.
            Tabellen.zwischen[a][b] = 0;
            Tabellen.gerade[a][b] = ~Bitboard(0);
        }
    for (int a = 0; a < 64; ++a)
        for (const auto& r : Richtungen) {
            // Whole line through a in this direction (both ways).
            Bitboard ganz = bit(a);
            for (int s = -1; s <= 1; s += 2)
                for (int l = (a & 7) + s * r[0], z = (a >> 3) + s * r[1]; aufBrett(l, z); l += s * r[0], z += s * r[1])
                    ganz |= bit(z * 8 + l);
            Bitboard weg = 0;
            for (int l = (a & 7) + r[0], z = (a >> 3) + r[1]; aufBrett(l, z); l += r[0], z += r[1]) {
                const int b = z * 8 + l;
                // `weg` is stored before `b` is added, so both ends stay out. From square 0 along
                // the rank, b = 1 gets the empty set, b = 2 gets {1} and b = 3 gets {1, 2}.
                Tabellen.zwischen[a][b] = weg;
                Tabellen.gerade[a][b] = ganz;
                weg |= bit(b);
            }
        }
    for (int f = 0; f < 64; ++f) {
        const int l = f & 7, z = f >> 3;
        Tabellen.linien[f][0] = (Reihe8 << (8 * z)) & ~bit(f);
        Tabellen.linien[f][1] = (LinieA << l) & ~bit(f);
        Bitboard d1 = 0, d2 = 0;
        for (int i = -7; i <= 7; ++i) {
            if (i && aufBrett(l + i, z + i)) d1 |= bit((z + i) * 8 + l + i);   // a8-h1 direction
            if (i && aufBrett(l + i, z - i)) d2 |= bit((z - i) * 8 + l + i);   // a1-h8 direction
        }
        Tabellen.linien[f][2] = d1;
        Tabellen.linien[f][3] = d2;
    }
}

// ---- King and pawn against king ----

int kpkZelle(int starkAmZug, int schwach, int stark) { return starkAmZug * 4096 + schwach * 64 + stark; }

// False for two equal squares, which is why the seeding tests w == k separately.
bool benachbart(int a, int b) { return (Tabellen.koenig[a] >> b) & 1; }

// Value of a successor cell; a push to rank 8 never reaches here.
std::uint8_t kpkWert(int bauer, int starkAmZug, int schwach, int stark) {
    // A push stays on its file, so a pawn on files a to d needs no mirroring here; the square must
    // have a block, as -1 would index before the table.
    return KpkTabelle[KpkIndex[bauer] + kpkZelle(starkAmZug, schwach, stark)];
}

void baueKpk() {
    for (int f = 0; f < 64; ++f) KpkIndex[f] = -1;
    int block = 0;
    for (int z = 1; z <= 6; ++z)  // ranks 7..2
        for (int l = 0; l < 4; ++l) KpkIndex[z * 8 + l] = KpkBlock * block++;

    // Seeds.
    for (int p = 8; p < 56; ++p) {
        if (KpkIndex[p] < 0) continue;
        std::uint8_t* t = KpkTabelle + KpkIndex[p];
        const Bitboard bauerAngriff = Tabellen.bauer[Weiss][p];
        const int umwandlung = p & 7;
        for (int s = 0; s < 2; ++s)
            for (int w = 0; w < 64; ++w)
                for (int k = 0; k < 64; ++k) {
                    std::uint8_t& zelle = t[kpkZelle(s, w, k)];
                    zelle = KpkOffen;
                    // The last two conditions depend on the side to move: the weak king cannot
                    // stand on the pawn when it is its turn, nor be in check from the pawn when it
                    // is the other side's.
                    if (w == k || benachbart(w, k) || k == p || (s == 0 && w == p) ||
                        (s == 1 && ((bauerAngriff >> w) & 1))) {
                        zelle = KpkUnmoeglich;
                        continue;
                    }
                    if (s == 0) {
                        // Weak side to move: stalemate when no king move is safe.
                        Bitboard frei = Tabellen.koenig[w] & ~Tabellen.koenig[k] & ~bauerAngriff;
                        if (!frei) zelle = KpkRemis;
                        continue;
                    }
                    // This is how a capture of the pawn is scored: the weak king's move onto `p`
                    // leads to this cell. If the strong king guards the pawn, the adjacency test
                    // above has already made the cell impossible.
                    if (w == p) {
                        zelle = KpkRemis;
                        continue;
                    }
                    const bool blockiert = (p - 8 == w || p - 8 == k);
                    const Bitboard koenigZuege = Tabellen.koenig[k] & ~Tabellen.koenig[w] & ~bit(p);
                    if (!koenigZuege && blockiert) {
                        zelle = KpkRemis;
                        continue;
                    }
                    // Promotion counts as a win in one ply when the square is free and the weak
                    // king cannot take the new piece, being either too far away or kept off by the
                    // strong king.
                    if ((p >> 3) == 1 && w != umwandlung && k != umwandlung &&
                        (!benachbart(w, umwandlung) || benachbart(k, umwandlung)))
                        zelle = 1;
                }
    }

    // Passes until nothing changes; the strong side takes its fastest win, the
    // weak side its slowest loss.
    for (bool geaendert = true; geaendert;) {
        geaendert = false;
        for (int p = 8; p < 56; ++p) {
            if (KpkIndex[p] < 0) continue;
            std::uint8_t* t = KpkTabelle + KpkIndex[p];
            const Bitboard bauerAngriff = Tabellen.bauer[Weiss][p];
            for (int s = 0; s < 2; ++s)
                for (int w = 0; w < 64; ++w)
                    for (int k = 0; k < 64; ++k) {
                        std::uint8_t& zelle = t[kpkZelle(s, w, k)];
                        if (zelle != KpkOffen) continue;
                        if (s == 1) {
                            int bester = 1000;
                            bool alleBekannt = true;
                            // An open successor blocks only the verdict of a draw; a known win
                            // settles the cell even while other moves are undecided.
                            auto nimm = [&](std::uint8_t v) {
                                if (v == KpkOffen) alleBekannt = false;
                                else if (v < KpkRemis && v < bester) bester = v;
                            };
                            for (Bitboard b = Tabellen.koenig[k] & ~Tabellen.koenig[w] & ~bit(p); b; b &= b - 1)
                                nimm(t[kpkZelle(0, w, __builtin_ctzll(b))]);
                            const int vor = p - 8;
                            if (vor != w && vor != k && (vor >> 3) >= 1) {
                                nimm(kpkWert(vor, 0, w, k));
                                // The double step lies inside the test for a free first square, so
                                // the pawn cannot jump over a king. From a2 (48) it passes 40 and
                                // lands on 32.
                                if ((p >> 3) == 6 && vor - 8 != w && vor - 8 != k) nimm(kpkWert(vor - 8, 0, w, k));
                            }
                            if (bester < 1000) {
                                // The cap at 125 keeps a long win from running into the code for a
                                // draw.
                                zelle = std::uint8_t(bester + 1 > 125 ? 125 : bester + 1);
                                geaendert = true;
                            } else if (alleBekannt) {
                                zelle = KpkRemis;
                                geaendert = true;
                            }
                        } else {
                            int schlechtester = 0;
                            bool alleGewonnen = true, remis = false;
                            for (Bitboard b = Tabellen.koenig[w] & ~Tabellen.koenig[k] & ~bauerAngriff; b; b &= b - 1) {
                                const std::uint8_t v = t[kpkZelle(1, __builtin_ctzll(b), k)];
                                if (v == KpkRemis) remis = true;
                                else if (v == KpkOffen) alleGewonnen = false;
                                else if (v > schlechtester) schlechtester = v;
                            }
                            if (remis) {
                                zelle = KpkRemis;
                                geaendert = true;
                            } else if (alleGewonnen) {
                                zelle = std::uint8_t(schlechtester + 1 > 125 ? 125 : schlechtester + 1);
                                geaendert = true;
                            }
                        }
                    }
        }
    }
    // Whatever is still open has no forced win, so it counts as a draw.
    for (auto& zelle : KpkTabelle)
        if (zelle == KpkOffen) zelle = KpkRemis;
}

struct Initialisierung_t {
    Initialisierung_t() {
        // Entry i / 2 is smaller than i and thus already filled: entry 6 is 0 plus entry 3, which
        // gives 2.
        for (int i = 1; i < 65536; ++i) bits::PopTabelle[i] = std::uint8_t((i & 1) + bits::PopTabelle[i / 2]);
        baueLeaper();
        baueGeraden();
        for (int i = 0; i < 64; ++i) bits::DeBruijnTabelle[((bit(i)) * bits::DeBruijn) >> 58] = std::int8_t(i);
        fuelleSlider(Tabellen.laeufer, LaeuferMagie, LaeuferRichtungen, 55);
        fuelleSlider(Tabellen.turm, TurmMagie, TurmRichtungen, 52);
        baueKpk();
    }
};
// Only this file's order of initialisation is fixed by the language; a static initialiser
// elsewhere cannot count on finding the tables filled.
const Initialisierung_t Initialisierung;

}  // namespace

int kpk(int starkAmZug, int starkerKoenig, int schwacherKoenig, int bauer) {
    // All three pieces must be mirrored together to keep the position equivalent: a pawn on e7
    // (12) becomes d7 (11).
    if (bauer & 4) {  // files e..h: mirror
        bauer ^= 7;
        starkerKoenig ^= 7;
        schwacherKoenig ^= 7;
    }
    // Catches a pawn on the first or last rank, which has no block.
    if (KpkIndex[bauer] < 0) return -1;
    const std::uint8_t v = KpkTabelle[KpkIndex[bauer] + kpkZelle(starkAmZug ? 1 : 0, schwacherKoenig, starkerKoenig)];
    return v >= KpkRemis ? -1 : v;
}

namespace {

// Every piece of both colours that attacks `feld` with the board `belegt`.
Bitboard angreiferAuf(const Stellung_t& s, int feld, Bitboard belegt) {
    const Farbblock_t& w = s.farbe[Weiss];
    const Farbblock_t& b = s.farbe[Schwarz];
    const Bitboard laeufer = w.bb[Laeufer] | w.bb[Dame] | b.bb[Laeufer] | b.bb[Dame];
    const Bitboard tuerme = w.bb[Turm] | w.bb[Dame] | b.bb[Turm] | b.bb[Dame];
    // The pawn colours are crossed on purpose: a white pawn attacks `feld` exactly from the
    // squares on which a black pawn standing on `feld` could capture.
    return (bauerAngriffe(Schwarz, feld) & w.bb[Bauer]) | (bauerAngriffe(Weiss, feld) & b.bb[Bauer]) |
           (springerAngriffe(feld) & (w.bb[Springer] | b.bb[Springer])) |
           (koenigAngriffe(feld) & (w.bb[Koenig] | b.bb[Koenig])) | (laeuferAngriffe(feld, belegt) & laeufer) |
           (turmAngriffe(feld, belegt) & tuerme);
}

}  // namespace

// `gewinn[n]` is the balance after capture n from the view of the side that made it, assuming the
// exchange stops there; the loop at the end folds the list back. Rook takes a pawn guarded by a
// pawn: gewinn[0] = 1, gewinn[1] = 5 - 1 = 4, result -max(-1, 4) = -4.
int tauschbilanz(const Stellung_t& s, Zug z) {
    const int von = zugVon(z), nach = zugNach(z), art = zugArt(z);
    int seite = s.amZug;
    Bitboard belegt = s.farbe[0].bb[0] | s.farbe[1].bb[0];
    int gewinn[40];
    gewinn[0] = art == ArtEnPassant ? Tauschwert[Bauer] : Tauschwert[figurAuf(s, 1 - seite, nach)];
    int stehend = art >= ArtBauer && art <= ArtKoenig ? art : Bauer;  // the piece now on the square
    belegt &= ~bit(von);
    // The pawn taken en passant stands beside the origin, not on `nach`; removing it can open a
    // line to the target square.
    if (art == ArtEnPassant)
        belegt &= ~bit(seite == Weiss ? nach + 8 : nach - 8);
    // The piece sets in `s` still contain pieces that have already captured, so the mask with
    // `belegt` is what takes them out.
    Bitboard angreifer = angreiferAuf(s, nach, belegt) & belegt;
    int n = 0;
    for (;;) {
        seite ^= 1;
        const Bitboard eigene = angreifer & s.farbe[seite].bb[0];
        if (!eigene)
            break;
        int typ = Bauer;
        while (!(eigene & s.farbe[seite].bb[typ]))
            ++typ;
        // The king may not take where the other side still attacks.
        if (typ == Koenig && (angreifer & s.farbe[1 - seite].bb[0]))
            break;
        ++n;
        gewinn[n] = Tauschwert[stehend] - gewinn[n - 1];
        // Stops when neither standing pat nor capturing helps this side, as further captures
        // cannot change the outcome; n == 39 is the last slot of the array.
        if (n == 39 || std::max(-gewinn[n - 1], gewinn[n]) < 0)
            break;
        stehend = typ;
        const Bitboard b = eigene & s.farbe[seite].bb[typ];
        // Clears the lowest set bit, so one piece leaves even if several of the type attack.
        // Recomputing the attackers then reveals sliders behind it.
        belegt &= ~(b & (0 - b));
        angreifer = angreiferAuf(s, nach, belegt) & belegt;
    }
    while (n > 0) {
        // Each side may decline to capture, so the better of stopping and going on is passed down
        // with its sign turned.
        gewinn[n - 1] = -std::max(-gewinn[n - 1], gewinn[n]);
        --n;
    }
    return gewinn[0];
}
