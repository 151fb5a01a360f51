/*
 * Turns piece counts into material values, a game phase and an imbalance correction, and later
 * damps scores in drawish endings. materialEintrag looks up the caller's table by material key and
 * lets berechneMaterial fill the slot on a mismatch. The imbalance comes from comparing packed
 * count words with a short list of exchange signatures, where each match uses up part of the
 * surplus. skaliereRemis stands apart from the cache: it takes a finished score from white's view
 * and shrinks it by piece and passed-pawn counts.
 */
#include "eval/material.h"

#include "board/bits.h"
#include "eval/bauern.h"
#include "eval/gewichte.h"

using namespace gewichte;

int materialNachAnzahl(int typ, int anzahl) {
    // Counts above 10 are clamped to the last column. Values are not linear: two queens are worth
    // 17596, not twice 9792.
    if (typ < Bauer || typ > Dame || anzahl <= 0) return 0;
    return MaterialWert[typ][anzahl > 10 ? 10 : anzahl];
}

namespace {

// Count word: twelve 5-bit fields, the top bit of each kept free as a borrow
// guard.
//   bits  0- 4 black pair flag   30-34 white pair flag
//         5- 9 black pawns       35-39 white pawns
//        10-14 black knights     40-44 white knights
//        15-19 black bishops     45-49 white bishops
//        20-24 black rooks       50-54 white rooks
//        25-29 black queens      55-59 white queens
constexpr std::uint64_t Waechter = 0x0842108421084210ULL;

// wert must stay below 16, or it reaches the guard bit or the neighbouring field.
constexpr std::uint64_t feld(int farbe, int index, std::uint64_t wert) {
    return wert << ((farbe == Weiss ? 30 : 0) + 5 * index);  // index 0 = pair flag, 1..5 = pawn..queen
}

struct Anzahlen_t {
    int n[2][6];  // [colour][0 pair flag, 1..5 pawn..queen]
};

std::uint64_t absolutWort(const Anzahlen_t& a) {
    std::uint64_t w = 0;
    // Capping at 15 keeps the guard bits free, which passt depends on.
    for (int f = 0; f < 2; ++f)
        for (int i = 0; i < 6; ++i) w |= feld(f, i, std::uint64_t(a.n[f][i] > 15 ? 15 : a.n[f][i]));
    return w;
}

// Only the side with more of a type gets an entry, holding the difference. The pair flag counts as
// surplus only if the other side lacks it.
std::uint64_t ueberschussWort(const Anzahlen_t& a) {
    std::uint64_t w = 0;
    for (int i = 1; i < 6; ++i) {
        const int d = a.n[0][i] - a.n[1][i];
        if (d > 0) w |= feld(Weiss, i, std::uint64_t(d));
        if (d < 0) w |= feld(Schwarz, i, std::uint64_t(-d));
    }
    if (a.n[0][0] && !a.n[1][0]) w |= feld(Weiss, 0, 1);
    if (a.n[1][0] && !a.n[0][0]) w |= feld(Schwarz, 0, 1);
    return w;
}

// No field of a - b borrows (each field of b below 16).
bool passt(std::uint64_t a, std::uint64_t b) { return (((a | Waechter) - b) & Waechter) == Waechter; }
// Call only after passt has agreed; otherwise a field would wrap. A field of 2 less 1 is 18 - 1 =
// 17, guard intact; 0 less 1 is 15, guard gone.
std::uint64_t minus(std::uint64_t a, std::uint64_t b) { return ((a | Waechter) - b) & ~Waechter; }

// benoetigt is compared with the full counts, ueberschuss with the surplus still unexplained.
struct Muster_t {
    std::uint64_t benoetigt;
    std::uint64_t ueberschuss;
};

struct Signatur_t {
    Muster_t muster[2];  // white as the first side, black as the first side
    std::int64_t wert;   // packed, credited to the first side
};

// Parses one side of a signature ("LL", "BT", "2L" ...).
void liesSeite(const char* von, const char* bis, int* n) {
    // Case matters: B is a pawn but b is a bishop. The digit 2 sets the pair flag and is not a
    // repeat count.
    for (const char* c = von; c != bis; ++c) switch (*c) {
            case 'B': case 'p': ++n[1]; break;
            case 'S': case 'n': ++n[2]; break;
            case 'L': case 'b': ++n[3]; break;
            case 'T': case 'r': ++n[4]; break;
            case 'D': case 'q': ++n[5]; break;
            case '2': n[0] = 1; break;
            default: break;
        }
}

// Builds both colour assignments of a signature, so one value serves White and Black. Without a
// dash the second side stays empty.
Signatur_t registriere(const char* text, std::int64_t wert) {
    const char* strich = text;
    while (*strich && *strich != '-') ++strich;
    const char* ende = strich;
    while (*ende) ++ende;
    int erste[6] = {}, zweite[6] = {};
    liesSeite(text, strich, erste);
    if (*strich) liesSeite(strich + 1, ende, zweite);
    Signatur_t sig{};
    sig.wert = wert;
    for (int erster = 0; erster < 2; ++erster) {
        Anzahlen_t benoetigt{}, seiten{};
        for (int i = 0; i < 6; ++i) {
            benoetigt.n[erster][i] = erste[i];
            benoetigt.n[1 - erster][i] = zweite[i];
            seiten.n[erster][i] = erste[i];
            seiten.n[1 - erster][i] = zweite[i];
        }
        // The excess word is built like a position's, whose pair flag means
        // "at least two bishops".
        seiten.n[erster][0] = erste[0] || erste[3] >= 2;
        seiten.n[1 - erster][0] = zweite[0] || zweite[3] >= 2;
        sig.muster[erster] = {absolutWort(benoetigt), ueberschussWort(seiten)};
    }
    return sig;
}

// Order matters, since earlier signatures consume surplus first. Two bishops against rook and pawn
// match L-BT, and the one bishop left over can no longer match LL-T.
struct Signaturliste_t {
    Signatur_t eintrag[4];
    Signaturliste_t()
        : eintrag{registriere("L-BT", packe(392, -129)), registriere("LL-T", packe(455, 33)),
                  registriere("LL-SS", packe(121, -30)), registriere("SL-T", packe(97, 8))} {}
};

// berechneMaterial must not be called from another static initialiser, as the order between them
// is not fixed.
const Signaturliste_t Signaturen;  // built by this file's static initialiser, read-only afterwards

}  // namespace

void berechneMaterial(const Stellung_t& s, std::uint64_t materialSchluessel, Materialeintrag_t& e) {
    Anzahlen_t a{};
    int wert[2] = {0, 0};
    for (int f = 0; f < 2; ++f) {
        for (int typ = Bauer; typ <= Dame; ++typ) {
            a.n[f][typ] = s.farbe[f].anzahl[typ];
            wert[f] += materialNachAnzahl(typ, s.farbe[f].anzahl[typ]);
        }
        a.n[f][0] = s.farbe[f].anzahl[Laeufer] >= 2;
    }
    e.schluessel = materialSchluessel;
    e.weiss = wert[0];
    e.schwarz = wert[1];
    // A sum of 35000 gives 150. Up to 25000 the phase is 0, and from 42016 on it stays at 256.
    int u = (wert[0] + wert[1] - PhaseBasis) * PhaseFaktor / 65536;
    e.u = std::int16_t(u < 0 ? 0 : u > 256 ? 256 : u);
    e.reserve = 0;

    const std::uint64_t absolut = absolutWort(a);
    std::uint64_t ueberschuss = ueberschussWort(a);
    std::int64_t imbalance = 0;
    for (const Signatur_t& sig : Signaturen.eintrag)
        for (int erster = 0; erster < 2; ++erster) {
            const Muster_t& m = sig.muster[erster];
            // The full counts never change, so one test is enough; the surplus shrinks with each
            // match and is tested again.
            if (!passt(absolut, m.benoetigt)) continue;
            while (passt(ueberschuss, m.ueberschuss)) {
                ueberschuss = minus(ueberschuss, m.ueberschuss);
                imbalance += erster == 0 ? sig.wert : -sig.wert;
                if (m.ueberschuss == 0) break;  // an empty excess would match forever
            }
        }
    // The pair bonus goes by full counts, not by surplus, so pairs on both sides cancel.
    if (s.farbe[0].anzahl[Laeufer] >= 2) imbalance += Laeuferpaar.p();
    if (s.farbe[1].anzahl[Laeufer] >= 2) imbalance -= Laeuferpaar.p();
    // At most ten matches of a few hundred each: the halves fit 16 bits.
    e.imbalanceMg = std::int16_t(mgTeil(imbalance));
    e.imbalanceEg = std::int16_t(egTeil(imbalance));
}

const Materialeintrag_t& materialEintrag(const Stellung_t& s, std::uint64_t materialSchluessel,
                                         Materialeintrag_t* tabelle) {
    // The mask needs a power-of-two table size. The returned reference holds only until another
    // key claims the same slot.
    Materialeintrag_t& e = tabelle[materialSchluessel & (MaterialEintraege - 1)];
    if (e.schluessel != materialSchluessel) berechneMaterial(s, materialSchluessel, e);
    return e;
}

namespace {

int spanne(unsigned linien) {
    // The bit scans are undefined for 0. Files b and f give 5 - 1 = 4; a single file gives 0.
    if (!linien) return 0;
    return 31 - __builtin_clz(linien) - __builtin_ctz(linien);
}

// Compressed score of the opposite-bishop rule.
int komprimiert(int e) {
    // The slope is 1 up to 1000, then a quarter, then an eighth from about 5000, joined without
    // jumps: 3000 becomes 1500, and 5003 and 5004 both become 2000.
    if (e >= -1000 && e <= 1000) return e;
    if (e > 1000) return e < 5004 ? (e >> 2) + 750 : (e >> 3) + 1375;
    int i = e / 4 - 750;
    if (e / 4 < -1250) i = i / 2 - 1000;
    return i;
}

}  // namespace

int skaliereRemis(const Stellung_t& s, const Bauerninfo_t& b, int e, int* hAusgabe) {
    const Farbblock_t& w = s.farbe[Weiss];
    const Farbblock_t& sw = s.farbe[Schwarz];
    if (hAusgabe) *hAusgabe = 0;
    if (w.anzahl[Laeufer] == 1 && sw.anzahl[Laeufer] == 1 &&
        (((w.bb[Laeufer] & HelleFelder) != 0) != ((sw.bb[Laeufer] & HelleFelder) != 0))) {
        // Pieces other than pawns, kings included: 4 means kings and bishops alone, 6 allows one
        // more piece a side, which must be a rook.
        const int g = w.anzahl[0] - w.anzahl[Bauer] + sw.anzahl[0] - sw.anzahl[Bauer];
        int h = -1;
        if (g == 4) {
            h = UngleicheLaeufer;
            const int nw = bits::popcount(b.freibauern & w.bb[Bauer]);
            const int ns = bits::popcount(b.freibauern & sw.bb[Bauer]);
            if (nw + ns >= 2) {
                int k = UngleicheLaeufer;
                // Two or more passed pawns on one side soften the damping. The low byte holds
                // White's files, the next byte Black's; if both sides qualify, h falls to between
                // 78 and 86.
                if (nw >= 2) k = spanne(b.freibauerLinien & 0xff) < 3 ? 95 : 99;
                h = ns >= 2 ? (spanne(b.freibauerLinien >> 8) > 2 ? k - 13 : k - 17) : k;
            }
        } else if (g == 6 && w.anzahl[Turm] == 1 && sw.anzahl[Turm] == 1) {
            h = UngleicheLaeuferTuerme;
        }
        if (h >= 0) {
            if (hAusgabe) *hAusgabe = h;
            // With h = 112, a score of 3000 loses 112 * 1500 / 256 = 656 and becomes 2344.
            return e - h * komprimiert(e) / 256;
        }
    }
    // A side without pawns loses 792 of its lead, but drops no further than a trace for the
    // opponent: 1000 becomes 208, 500 becomes -1. The next line mirrors this for Black.
    if (w.anzahl[Bauer] == 0 && sw.anzahl[Bauer] > 0 && e >= 0) return e - OhneBauern < 0 ? -1 : e - OhneBauern;
    if (sw.anzahl[Bauer] == 0 && w.anzahl[Bauer] > 0 && e <= 0) return e + OhneBauern > 1 ? 1 : e + OhneBauern;
    return e;
}
