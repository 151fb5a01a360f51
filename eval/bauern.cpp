#include "eval/bauern.h"

#include "board/bits.h"
#include "eval/brett.h"
#include "eval/gewichte.h"

using namespace gewichte;
using namespace brett;

namespace {

struct Seite_t {
    std::int64_t wert;
    Bitboard vorposten, rueckstaendig, rueckstaendigOffen, freibauern, fangfelder, schild;
    unsigned freibauerLinien;
};

// One side's pawns, seen as white: own pawns move towards smaller squares.
// Black is evaluated on the vertically mirrored board.
Seite_t seite(Bitboard p, Bitboard e) {
    Seite_t r{};
    const Bitboard eigeneLinien = linienFuell(p);
    const Bitboard nachbarLinien = ost(eigeneLinien) | west(eigeneLinien);
    const Bitboard gegnerLinien = linienFuell(e);
    const Bitboard ea = ((e & OhneLinieA) << 7) | ((e & OhneLinieH) << 9);  // enemy pawn attacks
    const Bitboard oa = weissBauernAngriffe(p);
    const Bitboard schritt = (p >> 8) & ~(p | e);
    const Bitboard oaNachSchritt = weissBauernAngriffe(schritt);
    const Bitboard blockiertEigene = p & (e << 8);

    Bitboard hinten = 0;  // squares with an own pawn within six ranks behind
    for (int i = 1; i <= 6; ++i) hinten |= p >> (8 * i);
    const Bitboard spanne = suedFuell(e << 8);
    r.freibauern = p & ~(spanne | ost(spanne) | west(spanne));

    std::int64_t w = bits::popcount(p & hinten) * Doppel.p();
    for (int f = 0; f < 8; ++f) {
        const Bitboard linieF = LinieA << f;
        const int n = bits::popcount(p & linieF);
        if (n > 2) w += (n - 2) * Dreifach.p();
        if (n >= 2 && !(nachbarLinien & linieF)) w += IsolierteDoppellinie.p();
    }

    for (Bitboard b = p; b; b &= b - 1) {
        const int sq = bits::lsb(b);
        const Bitboard x = bit(sq);
        const int zeile = sq >> 3, spalte = halbLinie(sq);
        w += BauernFeld[zeile][spalte].p();
        const Bitboard daneben = ost(x) | west(x);
        if (!(x & nachbarLinien)) {
            w += (linie(sq) == 0 || linie(sq) == 7) ? IsoliertRand.p() : Isoliert.p();
        } else {
            Bitboard m = daneben | (daneben >> 8) | (daneben << 8);
            if (zeile == 4) m |= daneben << 16;  // fourth rank: also two ranks behind
            if (!(p & m)) w += Unverbunden.p();
        }
        // Backward: "could be covered by a single step" means an own pawn whose
        // push square is free of pawns would attack this pawn after the push.
        if (!(p & daneben) && !(x & oa) && !(x & oaNachSchritt)) {
            if ((x >> 8) & ea) {
                w += Rueckstaendig.p();
                if ((((x & OhneLinieA) >> 9) | ((x & OhneLinieH) >> 7)) & blockiertEigene)
                    w += RueckstaendigHinterBlockiert.p();
                r.rueckstaendig |= x;
            } else if (((x >> 16) & ea) && !((x >> 16) & oa)) {
                w += RueckstaendigZwei.p();
                r.rueckstaendig |= x;
            }
        }
        if (x & r.freibauern) {
            w += FreibauerFeld[zeile][spalte].p();
            if (p & (daneben | (daneben >> 8) | (daneben << 8))) w += FreibauerVerbunden[zeile].p();
            r.freibauerLinien |= 1u << linie(sq);
        } else if ((zeile == 2 || zeile == 3) && !(e & ((x >> 8) | (x >> 16)))) {
            const int eigene = bits::popcount(p & (daneben | (daneben >> 8)));
            const int gegner = bits::popcount(e & ((daneben << 8) | (daneben << 16)));
            if (eigene > gegner) w += zeile == 2 ? VorgerueckterBauer6.p() : VorgerueckterBauer5.p();
        }
    }
    r.wert = w;
    // The record's "fixed and backward" set holds the backward pawns above.
    r.rueckstaendigOffen = r.rueckstaendig & ~gegnerLinien;
    r.vorposten = oa & ~suedFuell(ea);
    r.schild = (p & oa) | (p & ZeileZwei & ((oa << 8) | (oa << 16)));

    // Catch squares: the square of each passer, flooded one king step per pawn
    // move outward from its promotion square (a pawn on its second rank needs
    // five moves), obstacles ignored; the king catches all passers from the
    // intersection.
    r.fangfelder = ~Bitboard(0);
    for (Bitboard b = r.freibauern; b; b &= b - 1) {
        const int sq = bits::lsb(b);
        const int zuege = (sq >> 3) < 5 ? (sq >> 3) : 5;
        Bitboard q = bit(linie(sq));
        for (int i = 0; i < zuege; ++i) q = wachse(q);
        r.fangfelder &= q;
    }
    return r;
}

}  // namespace

void berechneBauern(const Stellung_t& s, std::uint64_t bauernSchluessel, Bauerninfo_t& b) {
    const Bitboard w = s.farbe[Weiss].bb[Bauer], sw = s.farbe[Schwarz].bb[Bauer];
    const Seite_t ws = seite(w, sw);
    const Seite_t ss = seite(bits::spiegele(sw), bits::spiegele(w));
    b = Bauerninfo_t{};
    b.schluessel = bauernSchluessel;
    b.gueltig = 1;
    b.wertSeite[0] = ws.wert;
    b.wertSeite[1] = ss.wert;
    b.wert = ws.wert - ss.wert;
    const Bitboard alle = linienFuell(w | sw), weisse = linienFuell(w), schwarze = linienFuell(sw);
    for (int f = 0; f < 8; ++f) {
        if (!(alle & bit(f))) b.offeneLinien |= std::uint8_t(1u << f);
        else ++b.linienMitBauern;
        if (!(weisse & bit(f))) ++b.linienOhne[0];
        if (!(schwarze & bit(f))) ++b.linienOhne[1];
    }
    b.vorposten[0] = ws.vorposten;
    b.vorposten[1] = bits::spiegele(ss.vorposten);
    b.rueckstaendig = ws.rueckstaendig | bits::spiegele(ss.rueckstaendig);
    b.rueckstaendigOffen = ws.rueckstaendigOffen | bits::spiegele(ss.rueckstaendigOffen);
    b.freibauern = ws.freibauern | bits::spiegele(ss.freibauern);
    b.freibauerLinien = std::uint16_t(ws.freibauerLinien | (ss.freibauerLinien << 8));
    b.fangfelder[0] = ws.fangfelder;
    b.fangfelder[1] = bits::spiegele(ss.fangfelder);
    b.schild[0] = ws.schild;
    b.schild[1] = bits::spiegele(ss.schild);
}
