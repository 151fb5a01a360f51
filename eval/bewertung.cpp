#include "eval/bewertung.h"

#include "board/angriffe.h"
#include "board/bits.h"
#include "eval/brett.h"
#include "eval/erkenner.h"
#include "eval/gewichte.h"
#include "eval/terme.h"

using namespace gewichte;
using namespace brett;

// Where the evaluation's rules leave room, these readings hold (each is
// explained again where it is coded):
// - backward pawn (bauern.cpp): "could be covered by a single step" means an
//   own pawn whose push square is free of pawns would attack it after the
//   push; the record's "fixed and backward" set holds these backward pawns;
// - catch squares (bauern.cpp): the square of each passer, flooded one king
//   step per pawn move from its promotion square (five moves from the second
//   rank), obstacles ignored; the set is the intersection over all passers,
//   so the race line bonus needs a passer whose promotion square lies
//   outside it (never with a single passer);
// - king activity: the areas grow over squares without own pawns and never
//   onto squares the enemy attacks;
// - shelter: a missing neighbour file beyond the a- or h-file counts as
//   covered (the edge shelters that side); with both castling rights the
//   king-side shield is the one weighed;
// - king safety: the material factor stops at 0 below 5,000, so a king in
//   danger never turns into a bonus.

namespace {

// Square weights of the mobility count as two bit planes: weight 1 everywhere,
// 2 on the ring c3-f3-f6-c6, 3 on d4, e4, d5, e5.
constexpr Bitboard Zentrum = 0x0000001818000000ULL;
constexpr Bitboard Ring = 0x00003c24243c0000ULL;
constexpr Bitboard Ebene1 = Zentrum | Ring;
constexpr Bitboard Ebene0 = ~Ring;

inline int gewichtet(Bitboard b) { return 2 * bits::popcount(b & Ebene1) + bits::popcount(b & Ebene0); }

// Squares a rook loses from its area while its side may still castle:
// b1, g1, a2, h2 (black: b8, g8, a7, h7).
constexpr Bitboard TurmRochadeSperre[2] = {bit(57) | bit(62) | bit(48) | bit(55), bit(1) | bit(6) | bit(8) | bit(15)};
constexpr int RochadeRechte[2] = {WeissKurz | WeissLang, SchwarzKurz | SchwarzLang};
constexpr Bitboard InnenFeld = 0x007e7e7e7e7e7e00ULL;  // files b-g, ranks 2-7

inline int zeileRel(int farbe, int feld) { return relativ(farbe, feld) >> 3; }  // 0 = own eighth rank

int eingrenzen(int i, int max) { return i > max ? max : i; }

}  // namespace

namespace terme {

std::int64_t mobilitaet(const Stellung_t& s, const Knoteninfo_t& k, int farbe, int& angriffsgewicht) {
    const int gegner = 1 - farbe;
    const Farbblock_t& eigen = s.farbe[farbe];
    const Farbblock_t& fremd = s.farbe[gegner];
    const Angriffe_t& a = k.angriffe[farbe];
    const Angriffe_t& g = k.angriffe[gegner];
    const Bitboard bereich = (~eigen.bb[0] & ~g.bauern & (~g.angegriffen | a.doppelt)) | (fremd.bb[0] & ~fremd.bb[Bauer]);
    const Bitboard zone = koenigAngriffe(fremd.koenig());
    std::int64_t w = 0;
    int gewicht = 0;

    for (int i = 0; i < eigen.anzahl[Springer]; ++i) {
        const int sq = eigen.liste[Springer - 1][i];
        const int r = relativ(farbe, sq);
        const Bitboard m = springerAngriffe(sq) & bereich;
        w += SpringerFeld[r >> 3][halbLinie(r)].p() + SpringerMobilitaet[eingrenzen(gewichtet(m), 12)].p();
        if (m & zone) gewicht += AngriffSpringer;
    }
    for (int i = 0; i < eigen.anzahl[Laeufer]; ++i) {
        const int sq = eigen.liste[Laeufer - 1][i];
        const Bitboard m = laeuferAngriffe(sq, k.belegt) & bereich;
        w += LaeuferMobilitaet[eingrenzen(gewichtet(m), 22)].p();
        if (m & zone) gewicht += AngriffLaeufer;
    }
    if (eigen.anzahl[Turm]) {
        const Bitboard durch = eigen.bb[Bauer] | eigen.bb[Koenig] | fremd.bb[0];
        const Bitboard turmBereich = (s.rochade & RochadeRechte[farbe]) ? bereich & ~TurmRochadeSperre[farbe] : bereich;
        for (int i = 0; i < eigen.anzahl[Turm]; ++i) {
            const Bitboard m = turmAngriffe(eigen.liste[Turm - 1][i], durch) & turmBereich;
            w += TurmMobilitaet[eingrenzen(bits::popcount(m), 14)].p();
            if (m & zone) gewicht += AngriffTurm;
        }
    }
    for (int i = 0; i < eigen.anzahl[Dame]; ++i) {
        const Bitboard m =
            dameAngriffe(eigen.liste[Dame - 1][i], k.belegt) & bereich & (~g.angegriffen | fremd.bb[Dame]);
        w += DameMobilitaet[eingrenzen(bits::popcount(m), 27)].p();
        if (m & zone) gewicht += AngriffDame;
    }
    if (a.bauern & zone) gewicht += AngriffBauern;
    angriffsgewicht = gewicht;
    return w;
}

std::int64_t figuren(const Stellung_t& s, const Knoteninfo_t& k, const Bauerninfo_t& b, int farbe) {
    const int gegner = 1 - farbe;
    const Farbblock_t& eigen = s.farbe[farbe];
    const Farbblock_t& fremd = s.farbe[gegner];
    const Angriffe_t& a = k.angriffe[farbe];
    const Angriffe_t& g = k.angriffe[gegner];
    const Bitboard fremdeFiguren = fremd.bb[0] & ~fremd.bb[Bauer];
    std::int64_t w = 0;

    // Outposts (own ranks 8 to 4).
    for (int i = 0; i < eigen.anzahl[Springer]; ++i) {
        const int sq = eigen.liste[Springer - 1][i];
        const int r = relativ(farbe, sq);
        if ((b.vorposten[farbe] & bit(sq)) && (r >> 3) <= 4) w += VorpostenSpringer[r >> 3][halbLinie(r)].p();
    }
    for (int i = 0; i < eigen.anzahl[Laeufer]; ++i) {
        const int sq = eigen.liste[Laeufer - 1][i];
        const int r = relativ(farbe, sq);
        if ((b.vorposten[farbe] & bit(sq)) && (r >> 3) <= 4) w += VorpostenLaeufer[r >> 3][halbLinie(r)].p();
    }

    // Rooks.
    const Bitboard siebte = relativ(farbe, Bitboard(0xff00));
    if (eigen.bb[Turm] & siebte) {
        w += (fremd.bb[Bauer] & siebte) ? TurmSiebteMitBauern.p() : TurmSiebte.p();
        if (fremd.bb[Koenig] & relativ(farbe, Reihe8)) w += TurmSiebteKoenigHinten.p();
    }
    if (b.rueckstaendigOffen & fremd.bb[Bauer]) w += (eigen.anzahl[Turm] + 1) * TurmGegenRueckstaendige.p();

    // Trapped bishop on a7/h7 (black: a2/h2).
    for (int seite = 0; seite < 2; ++seite) {
        const int spiegel = seite ? 7 : 0;
        const int feld = relativ(farbe, 8 ^ spiegel), bauer = relativ(farbe, 24 ^ spiegel);
        const int b6 = relativ(farbe, 17 ^ spiegel), b7 = relativ(farbe, 9 ^ spiegel);
        if (!(eigen.bb[Laeufer] & bit(feld)) || (eigen.bb[Bauer] & bit(bauer))) continue;
        const bool angegriffen = g.angegriffen & bit(b6);
        if (((fremd.bb[Bauer] & bit(b6)) && angegriffen) ||
            (s.amZug == gegner && !(k.belegt & bit(b6)) && angegriffen && (fremd.bb[Bauer] & bit(b7))))
            w += GefangenerLaeufer.p();
    }

    // Passed pawns on the own ranks 7 to 5.
    for (Bitboard x = b.freibauern & eigen.bb[Bauer]; x; x &= x - 1) {
        const int sq = bits::lsb(x);
        const int zeile = zeileRel(farbe, sq);
        if (zeile < 1 || zeile > 3) continue;
        const int i = zeile - 1;
        const Bitboard vor = vorne(farbe, bit(sq));
        if (a.angegriffen & bit(sq)) w += FreiGedeckt[i].p();
        if (k.belegt & vor) w += FreiBlockiert[i].p();
        if (g.angegriffen & vor) w += FreiVorneAngegriffen[i].p();
        if (g.doppelt & vor) w += FreiVorneDoppeltAngegriffen[i].p();
        if (a.angegriffen & vor) w += FreiVorneGedeckt[i].p();
        if (a.doppelt & vor) w += FreiVorneDoppeltGedeckt[i].p();
    }

    // A single bishop and the pawns on its colour.
    if (eigen.anzahl[Laeufer] == 1) {
        const Bitboard farbeFelder = (eigen.bb[Laeufer] & HelleFelder) ? HelleFelder : ~HelleFelder;
        w += eigen.anzahl[Bauer] * EinzelLaeuferProBauer.p() +
             bits::popcount(eigen.bb[Bauer] & farbeFelder) * EinzelLaeuferBauerGleicheFarbe.p();
    }

    // Enemy queen against a king without pawn cover.
    if (fremd.anzahl[Dame] && !(eigen.bb[Bauer] & InnenFeld & koenigAngriffe(eigen.koenig())))
        w += DameGegenOffenenKoenig.p();

    // X-ray threats on enemy queens: a rook looks through the pieces on the
    // queen's rank and file that this side attacks, a bishop through those on
    // the queen's diagonals.
    for (int i = 0; i < fremd.anzahl[Dame]; ++i) {
        const int q = fremd.liste[Dame - 1][i];
        const Bitboard gerade = Tabellen.linien[q][0] | Tabellen.linien[q][1];
        const Bitboard schraeg = Tabellen.linien[q][2] | Tabellen.linien[q][3];
        const Bitboard ohneGerade = k.belegt & ~(gerade & a.angegriffen);
        const Bitboard ohneSchraeg = k.belegt & ~(schraeg & a.angegriffen);
        for (int j = 0; j < eigen.anzahl[Turm]; ++j) {
            const int r = eigen.liste[Turm - 1][j];
            if (!(gerade & bit(r)) || (turmAngriffe(r, k.belegt) & bit(q))) continue;
            if (turmAngriffe(r, ohneGerade) & bit(q))
                w += (zwischen(r, q) & a.drohungen) ? RoentgenDameDrohung.p() : RoentgenDame.p();
        }
        for (int j = 0; j < eigen.anzahl[Laeufer]; ++j) {
            const int l = eigen.liste[Laeufer - 1][j];
            if (!(schraeg & bit(l)) || (laeuferAngriffe(l, k.belegt) & bit(q))) continue;
            if (laeuferAngriffe(l, ohneSchraeg) & bit(q))
                w += (zwischen(l, q) & a.drohungen) ? RoentgenDameDrohung.p() : RoentgenDame.p();
        }
    }

    // Own loose pawns count against this side; white's share minus black's
    // gives the enemy's table value added and the own subtracted, once.
    const int lose = bits::popcount(eigen.bb[Bauer] & (g.drohungen | g.angegriffen) & ~a.angegriffen);
    w -= LoseBauern[eingrenzen(lose, 6)].p();

    // Pawn forks after a safe push (single, or double from the second rank):
    // safe = not attacked by an enemy pawn, and defended or not attacked.
    {
        const Bitboard einzel = vorne(farbe, eigen.bb[Bauer]) & ~k.belegt;
        const Bitboard doppelt = vorne(farbe, einzel & relativ(farbe, Bitboard(0x0000ff0000000000))) & ~k.belegt;
        const Bitboard sicher = ~g.bauern & (a.angegriffen | ~g.angegriffen);
        for (Bitboard x = (einzel | doppelt) & sicher; x; x &= x - 1)
            if (bits::popcount(bauerAngriffe(farbe, bits::lsb(x)) & fremdeFiguren) >= 2) w += BauernGabel.p();
    }

    // Pins.
    const Bitboard gefesselt = a.fesselungen & fremdeFiguren;
    w += bits::popcount(gefesselt) * Fesselung.p() + bits::popcount(gefesselt & a.drohungen) * FesselungBedroht.p();
    return w;
}

// King activity. Areas: near = the king and its neighbours the enemy does not
// attack; mid and far grow it by one king step each, passing only over
// squares without own pawns and never onto squares the enemy attacks.
int koenigAktivitaet(const Stellung_t& s, const Knoteninfo_t& k, const Bauerninfo_t& b, int farbe) {
    const int gegner = 1 - farbe;
    const Farbblock_t& eigen = s.farbe[farbe];
    const Farbblock_t& fremd = s.farbe[gegner];
    const Bitboard feind = k.angriffe[gegner].angegriffen;
    const int ks = eigen.koenig();
    const Bitboard kb = bit(ks), p = eigen.bb[Bauer];
    const Bitboard nah = kb | (koenigAngriffe(ks) & ~feind);
    const Bitboard mitte = wachse((nah & ~p) | kb) & ~feind;
    const Bitboard fern = wachse(kb | (mitte & ~p)) & ~feind;
    const int reichweite = bits::popcount(fern & ~p);
    int v = reichweite < 23 ? KoenigReichweite[reichweite] : 0;
    v += BauerInMitte * bits::popcount(p & mitte) + BauerNah * bits::popcount(p & nah);
    v -= KoenigRand[ks];
    if ((kb & Rand) && !(nah & ~Rand)) v += KoenigRandFalle;
    const bool nurBauern = eigen.anzahl[0] - eigen.anzahl[Bauer] == 1;
    if (reichweite == 0 && nurBauern && s.amZug == farbe) v += KoenigOhneZuege;

    if (b.freibauern) {
        const Bitboard q = ((b.freibauern & s.farbe[Weiss].bb[Bauer]) >> 8) | ((b.freibauern & s.farbe[Schwarz].bb[Bauer]) << 8);
        if (fern & q)
            v += VorFreibauerNah * bits::popcount(q & nah) + VorFreibauerMitte * bits::popcount(q & mitte) +
                 VorFreibauerFern * bits::popcount(q & fern);
        else
            v += FreibauerFern;

        if (nurBauern && fremd.anzahl[0] - fremd.anzahl[Bauer] == 1) {
            const Bitboard eigeneFrei = b.freibauern & p;
            v += (bits::popcount(eigeneFrei) - bits::popcount(b.freibauern & fremd.bb[Bauer])) * BauernendspielFreibauer;
            const int fk = fremd.koenig();
            // Both sides run this with their own passers, so the passer
            // difference counts from each side. Enemy king outside the catch
            // squares (never when there is no own passer): the race bonuses.
            // The line bonus needs a passer whose promotion square lies outside
            // the catch squares: they are the intersection over all passers, so
            // a single passer never earns it, two far apart (a5 and h5) can.
            if (!(b.fangfelder[farbe] & bit(fk))) {
                v += s.amZug == farbe ? UneinholbarAmZug : Uneinholbar;
                int hinterster = 8;
                bool aufLinie = false;
                for (Bitboard x = eigeneFrei; x; x &= x - 1) {
                    const int sq = bits::lsb(x);
                    const int umwandlung = relativ(farbe, linie(sq));
                    const Bitboard linien = Tabellen.linien[umwandlung][0] | Tabellen.linien[umwandlung][1] |
                                            Tabellen.linien[umwandlung][2] | Tabellen.linien[umwandlung][3];
                    if (!(b.fangfelder[farbe] & bit(umwandlung)) && (fk == umwandlung || (linien & bit(fk))))
                        aufLinie = true;
                    const int rang = 8 - zeileRel(farbe, sq);
                    if (rang < hinterster) hinterster = rang;
                }
                if (aufLinie) v += UneinholbarLinie;
                if (hinterster > 2) v += UneinholbarReihe * (hinterster - 2);
            }
        }
    }
    return v;
}

namespace {

// Shield of a king standing on `feld` (white's view, shield pawns as white's):
// own shield pawns on the king's file and its two neighbours, on the king's
// rank and the two in front. A neighbour file beyond the edge counts as
// covered: the edge shelters that side.
int schild(int feld, Bitboard schildBauern) {
    const int spalte = feld & 7, zeile = feld >> 3;
    Bitboard reihen = 0;
    for (int z = zeile; z >= 0 && z >= zeile - 2; --z) reihen |= Bitboard(0xff) << (8 * z);
    const Bitboard x = schildBauern & reihen;
    const bool mitte = !(x & (LinieA << spalte));
    const bool links = spalte > 0 && !(x & (LinieA << (spalte - 1)));
    const bool rechts = spalte < 7 && !(x & (LinieA << (spalte + 1)));
    return Schild[3 * mitte + links + rechts];
}

// Shelter of one king: king square table plus the shield. With a castling
// right left, the shield of the castled king (g1 for the king side, which
// wins when both rights are held, else c1) weighs 7/8 and the present one 1/8,
// plus the castling bonus. The castling flags thus pick one of four cases per
// king, sixteen for the pair.
int schutzwert(const Stellung_t& s, const Bauerninfo_t& b, int farbe) {
    const int feld = relativ(farbe, s.farbe[farbe].koenig());
    const Bitboard schildBauern = relativ(farbe, b.schild[farbe]);
    const int spalte = halbLinie(feld);
    int v = (feld >> 3) == 6 ? KoenigFeldReihe2[spalte] : (feld >> 3) == 7 ? KoenigFeldReihe1[spalte] : KoenigFeldSonst;
    const int kurz = farbe == Weiss ? WeissKurz : SchwarzKurz;
    const int lang = farbe == Weiss ? WeissLang : SchwarzLang;
    const int hier = schild(feld, schildBauern);
    if (s.rochade & kurz)
        v += (7 * schild(62, schildBauern) + hier) / 8 + RochadeKurzBonus;
    else if (s.rochade & lang)
        v += (7 * schild(58, schildBauern) + hier) / 8 + RochadeLangBonus;
    else
        v += hier;
    return v;
}

int gefahr(int d) {
    const int i = d / 32;
    if (i + 1 >= 35) return GefahrMax;
    return Gefahr[i] + (Gefahr[i + 1] - Gefahr[i]) * (d % 32) / 32;
}

}  // namespace

const Schutzeintrag_t& schutz(const Stellung_t& s, const Knoteninfo_t& k, const Bauerninfo_t& b,
                              Schutzeintrag_t* tabelle) {
    Schutzeintrag_t& e = tabelle[k.bauerKoenigSchluessel & (SchutzEintraege - 1)];
    if (e.schluessel != k.bauerKoenigSchluessel) {
        e.schluessel = k.bauerKoenigSchluessel;
        e.wert[0] = schutzwert(s, b, Weiss);
        e.wert[1] = schutzwert(s, b, Schwarz);
    }
    return e;
}

int koenigSchutz(const Stellung_t& s, const Knoteninfo_t& k, const Bauerninfo_t& b, int v, int gegnerGewicht,
                 int farbe) {
    const int gegner = 1 - farbe;
    const Farbblock_t& eigen = s.farbe[farbe];
    const Farbblock_t& fremd = s.farbe[gegner];
    const Angriffe_t& g = k.angriffe[gegner];
    const int ks = eigen.koenig();
    const Bitboard nachbarn = koenigAngriffe(ks);
    v -= gegnerGewicht;

    const Bitboard doppelt = nachbarn & g.doppelt;
    const int n = bits::popcount(doppelt);
    if (n >= 2) v += DoppeltAngegriffenZwei;
    else if (n == 1) v += DoppeltAngegriffenEins;
    if (doppelt && fremd.anzahl[Dame]) {
        Bitboard dame = 0;
        for (int i = 0; i < fremd.anzahl[Dame]; ++i) dame |= dameAngriffe(fremd.liste[Dame - 1][i], k.belegt);
        for (Bitboard x = doppelt & dame; x; x &= x - 1) {
            const Bitboard frei = nachbarn & Tabellen.koenigZone[bits::lsb(x)] & ~g.angegriffen & ~eigen.bb[0];
            v += bits::popcount(frei) < 2 ? DameNahEng : DameNah;
        }
    }
    if (b.offeneLinien & (1u << linie(ks)))
        v += OffeneLinieDame * fremd.anzahl[Dame] + OffeneLinieTurm * fremd.anzahl[Turm];
    v += GefesselterNachbar * bits::popcount(g.fesselungen & eigen.bb[0] & nachbarn);
    if (v < GefahrGrenze) v -= gefahr(GefahrGrenze - v);
    return v;
}

int koenigSicherheit(const Stellung_t& s, const Knoteninfo_t& k, const Bauerninfo_t& b, const Schutzeintrag_t& sch,
                     int weissMaterial, int schwarzMaterial, const int angriffsgewicht[2], int* proKoenig) {
    const int f = koenigSchutz(s, k, b, sch.wert[0], angriffsgewicht[1], Weiss);
    const int e = koenigSchutz(s, k, b, sch.wert[1], angriffsgewicht[0], Schwarz);
    if (proKoenig) {
        proKoenig[0] = f;
        proKoenig[1] = e;
    }
    // Each king's value is scaled by its own side's material; below 5,000 the
    // factor would turn negative and reward a king in danger, so it stops at 0.
    int fw = (weissMaterial - SicherheitMaterialBasis) / 256;
    int fs = (schwarzMaterial - SicherheitMaterialBasis) / 256;
    if (fw < 0) fw = 0;
    if (fs < 0) fs = 0;
    int v = (f * fw * SicherheitFaktor - e * fs * SicherheitFaktor) / 1024;

    for (int farbe = 0; farbe < 2; ++farbe) {
        const Farbblock_t& eigen = s.farbe[farbe];
        const int vz = farbe == Weiss ? 1 : -1;
        const int d2 = relativ(farbe, 51), e2 = relativ(farbe, 52);
        const bool gesperrt = ((eigen.bb[Bauer] & bit(d2)) && (k.belegt & bit(relativ(farbe, 43)))) ||
                              ((eigen.bb[Bauer] & bit(e2)) && (k.belegt & bit(relativ(farbe, 44))));
        if (!gesperrt) v += vz * ZentrumBauerFrei;
        const Bitboard grundreihe = relativ(farbe, Reihe1);
        const int leichte = bits::popcount((eigen.bb[Springer] | eigen.bb[Laeufer]) & grundreihe);
        v += vz * leichte * LeichtfigurGrundreihe;
        if (eigen.bb[Dame] & ~relativ(farbe, Reihe1 | ZeileZwei)) v += vz * leichte * LeichtfigurDameDraussen;
    }
    return v;
}

}  // namespace terme

namespace {

template <bool MitDetail>
int bewerteIntern(const Stellung_t& s, const Knoteninfo_t& k, Bewertungscaches_t& c, Bewertungsdetail_t* d) {
    const Materialeintrag_t& me = materialEintrag(s, k.materialSchluessel, c.material);
    const Bauerninfo_t& b = bauernInfo(s, k.bauernSchluessel, c.bauern);
    int gewicht[2];
    const std::int64_t mobW = terme::mobilitaet(s, k, Weiss, gewicht[0]);
    const std::int64_t mobS = terme::mobilitaet(s, k, Schwarz, gewicht[1]);
    const std::int64_t figW = terme::figuren(s, k, b, Weiss);
    const std::int64_t figS = terme::figuren(s, k, b, Schwarz);
    std::int64_t o = figW - figS + b.wert + me.imbalance() + mobW - mobS;
    const int u = me.u, t = me.t();
    int aktiv[2] = {0, 0};
    if (t > 0) {
        aktiv[0] = terme::koenigAktivitaet(s, k, b, Weiss);
        aktiv[1] = terme::koenigAktivitaet(s, k, b, Schwarz);
        o += packe(0, aktiv[0] - aktiv[1]);
    }
    int sicherheit = 0, proKoenig[2] = {0, 0};
    if (u > 0) {
        const Schutzeintrag_t& sch = terme::schutz(s, k, b, c.schutz);
        sicherheit = terme::koenigSicherheit(s, k, b, sch, me.weiss, me.schwarz, gewicht, MitDetail ? proKoenig : nullptr);
        o += sicherheit;
    }
    const int vz = s.amZug == Weiss ? 1 : -1;
    const int mg = mgTeil(o + vz * AmZugBonus.mg);
    const int eg = egTeil(o + vz * AmZugBonus.p());
    const int e = (t * eg + u * mg) / 256 + me.differenz();
    int h = 0;
    const int skaliert = skaliereRemis(s, b, e, MitDetail ? &h : nullptr);
    if constexpr (MitDetail) {
        d->materialWeiss = me.weiss;
        d->materialSchwarz = me.schwarz;
        d->u = u;
        d->t = t;
        d->imbalance = me.imbalance();
        d->bauern[0] = b.wertSeite[0];
        d->bauern[1] = b.wertSeite[1];
        d->mobilitaet[0] = mobW;
        d->mobilitaet[1] = mobS;
        d->figuren[0] = figW;
        d->figuren[1] = figS;
        d->angriffsgewicht[0] = gewicht[0];
        d->angriffsgewicht[1] = gewicht[1];
        d->koenigAktivitaet[0] = aktiv[0];
        d->koenigAktivitaet[1] = aktiv[1];
        d->koenigSchutz[0] = proKoenig[0];
        d->koenigSchutz[1] = proKoenig[1];
        d->koenigSicherheit = sicherheit;
        d->summe = o;
        d->mischung = e;
        d->remisFaktor = h;
        d->skaliert = skaliert;
        d->ergebnis = skaliert * vz;
    }
    return skaliert * vz;
}

}  // namespace

int bewerte(const Stellung_t& s, const Knoteninfo_t& k, Bewertungscaches_t& caches) {
    return bewerteIntern<false>(s, k, caches, nullptr);
}

int bewerteDetail(const Stellung_t& s, const Knoteninfo_t& k, Bewertungscaches_t& caches, Bewertungsdetail_t& d) {
    return bewerteIntern<true>(s, k, caches, &d);
}

int bewerteMitErkenner(const Stellung_t& s, const Knoteninfo_t& k, Bewertungscaches_t& caches) {
    const Erkennung_t e = endspielErkenner(s);
    int v;
    if (e.art == 2) v = e.wert;
    else if (e.art == 1) v = bewerte(s, k, caches) + e.wert;
    else v = bewerte(s, k, caches);
    return rundeBewertung(v);
}
