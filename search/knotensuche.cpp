// The node search: repetition and draw tests, table probe and store, null
// move, one-ply look-ahead, extensions, late-move reductions, futility
// pruning, killer and history updates.
#include <algorithm>

#include "board/angriffe.h"
#include "board/bits.h"
#include "search/schnittstelle/grenzen.h"
#include "search/suche.h"

namespace {

// Futility margins by depth in half-plies: 100 cp at the leaves, then
// 140 cp at one ply and 60 cp more for each ply up to five.
constexpr int FutilityMaxTiefe = 10;
constexpr int futilityRand(int tiefe) { return tiefe <= 1 ? 1000 : 800 + 600 * (tiefe / 2); }

// Static-evaluation pruning: at a node off the principal variation this few
// half-plies from the leaves, a static evaluation this far above beta per
// half-ply returns at once.
constexpr int StatikMaxTiefe = 14;
constexpr int StatikRand = 400;

// Razoring: a node off the principal variation at most two plies from the
// leaves whose static evaluation lies 300 cp, and 150 cp more per ply, below
// alpha.
constexpr int RasurMaxTiefe = 4;
constexpr int RasurRand = 3000;
constexpr int RasurRandProPly = 1500;

// Singular extension from six plies: a table move whose lower bound, at most
// three plies shallower, stands 1 cp per half-ply of depth above every other
// move searched to half the depth is searched a ply deeper; where that
// margin still reaches beta, the node fails high at once.
constexpr int SingulaerMinTiefe = 12;
constexpr int SingulaerRand = 10;

// Internal iterative reduction from four plies.
constexpr int IirMinTiefe = 8;

// Move-count pruning: off the principal variation, a quiet move after
// 3 + d^2 moves (d: the depth in plies, rounded up; at least 4) is left out;
// never while a mate score bounds the window, where a later move may mate
// sooner (the futility pruning stops there too).
constexpr int ZugzahlMaxTiefe = 16;
constexpr int zugzahlGrenze(int tiefe) { return std::max(4, 3 + ((tiefe + 1) / 2) * ((tiefe + 1) / 2)); }

constexpr int NullSchwellen[3] = {1500, 3500, 5500};
constexpr int VorschauTiefe = 10;    // one-ply look-ahead from this depth
constexpr int BitbaseBias = 1600;    // added to child scores below a bitbase win
constexpr int ZeitPruefIntervall = 256;  // nodes between clock reads (wall-clock mode)

constexpr int SplitMinTiefe = 3;    // only deeper nodes split
constexpr int SplitMinKnoten = 18;  // a first move with a smaller tree switches splitting off

bool istBauernzug(Zug z) {
    const int art = zugArt(z);
    return art == ArtBauer || art == ArtEnPassant || istUmwandlung(z);
}

// Only kings and pawns on the board.
bool nurBauern(const Stellung_t& s) {
    return s.farbe[0].anzahl[0] == s.farbe[0].anzahl[Bauer] + 1 &&
           s.farbe[1].anzahl[0] == s.farbe[1].anzahl[Bauer] + 1;
}

}  // namespace

// One-ply look-ahead: walks the list in picker order and looks for a move
// that the table (or a mate or stalemate found on the spot) shows to reach
// beta. Leaves the list sorted and restarted; a guess goes first.
bool Suche_t::nachVorneGeschaut(SuchStapel_t* st, int tiefe, int beta) {
    Stellung_t& s = spiel_.stellung;
    const Knoteninfo_t& k = (st - 1)->knoten;
    const int ich = s.amZug;
    int g = beta - 1;
    Zug raten = 0;
    for (Zug z; (z = naechsterZug(st)) != 0;) {
        if (!macheZug(s, k, st->knoten, z, st->rueck))
            continue;
        const Knoteninfo_t& kk = st->knoten;
        HashInfo_t info;
        bool matt = false;
        if (tabelle_.lies(kk.schluessel, st->ply + 1, info) && info.grenze != HashUnten) {
            if (-info.wert > g &&
                ((info.tiefe + Ply >= tiefe && info.wert != 0) || -info.wert > MattSchwelle - 1)) {
                g = -info.wert;
                raten = z;
            }
        } else {
            const int gk = s.farbe[1 - ich].koenig();
            if ((koenigAngriffe(gk) & ~kk.angriffe[ich].angegriffen) == 0 && zaehleLegaleZuege(s, kk) == 0) {
                if ((kk.angriffe[ich].angegriffen >> gk) & 1) {
                    raten = z;
                    matt = true;
                } else if (g < 0) {
                    g = 0;
                    raten = z;
                }
            }
            if (!matt && g < 0 && st->ply > 3 && kk.schluessel == (st - 4)->knoten.schluessel) {
                g = 0;
                raten = z;
            }
        }
        nimmZurueck(st->rueck);
        if (matt)
            break;
    }
    if (st->stufe < 2)
        bewerteZuege(st);
    st->cursor = st->anfang;
    st->stufe = 2;
    if (!raten)
        return false;
    for (Zug* p = st->anfang; p < st->ende; ++p) {
        if (gleicherZug(*p, raten)) {
            std::swap(*p, *st->anfang);
            break;
        }
    }
    return true;
}

// A queen move next to the enemy king that is likely to mate: the target is
// attacked twice by us, at most once by the opponent, and the king has no
// free square once the queen stands there.
Zug Suche_t::dameMattProbe(SuchStapel_t* st) {
    Stellung_t& s = spiel_.stellung;
    const Knoteninfo_t& k = (st - 1)->knoten;
    const int ich = s.amZug, gegner = 1 - ich;
    if (!s.farbe[ich].anzahl[Dame])
        return 0;
    const int gk = s.farbe[gegner].koenig();
    const Bitboard umfeld = koenigAngriffe(gk);
    const Bitboard ziele = umfeld & k.angriffe[ich].doppelt & ~k.angriffe[gegner].doppelt & ~s.farbe[ich].bb[0];
    if (!ziele)
        return 0;
    for (int i = 0; i < s.farbe[ich].anzahl[Dame]; ++i) {
        const int von = s.farbe[ich].liste[Dame - 1][i];
        for (Bitboard b = dameAngriffe(von, k.belegt) & ziele; b; b &= b - 1) {
            const int nach = bits::lsb(b);
            const Bitboard frei = umfeld & ~bit(nach) & ~s.farbe[gegner].bb[0] &
                                  ~(k.angriffe[ich].angegriffen | dameAngriffe(nach, k.belegt & ~bit(von)));
            if (frei)
                continue;
            const Zug z = kodiere(von, nach, ArtDame);
            if (!macheZug(s, k, st->knoten, z, st->rueck))
                continue;
            const Knoteninfo_t& kk = st->knoten;
            const bool treffer = !(umfeld & ~s.farbe[gegner].bb[0] & ~kk.angriffe[ich].angegriffen) &&
                                 !((kk.angriffe[gegner].doppelt >> nach) & 1);
            nimmZurueck(st->rueck);
            if (treffer)
                return z;
        }
    }
    return 0;
}

// The move loop's rules, shared by the node search and the split search ---

Knotenlage_t Suche_t::knotenlage(const SuchStapel_t* st, int tiefe, int pvAbstand, bool imSchachHier) const {
    const SuchStapel_t* const eltern = st - 1;
    Knotenlage_t lage;
    lage.tiefe = tiefe;
    lage.pvAbstand = pvAbstand;
    lage.vorher = eltern->aktuellerZug;
    lage.vorvorher = (st - 2)->aktuellerZug;
    lage.singulaer = st->singulaer;
    lage.vorherSchlag = zugArt(lage.vorher) != ArtNull && eltern->rueck.opferTyp != 0;
    lage.imSchach = imSchachHier;
    lage.statisch = st->statisch;
    lage.basis = (pvAbstand > 4 ? 1 : 0) + (pvAbstand & 1) + (lage.vorherSchlag ? 2 : 0);
    lage.r2 = std::max(2, 2 * ((tiefe + 6) / 8));
    lage.r3 = std::max(lage.r2, (5 * tiefe) / 16);
    return lage;
}

// Extension, futility pruning and late-move reduction of the move just made
// at `st`: the `zuege`-th move of the node, the `schlaege`-th capture among
// them, searched against (alpha, obere).
Zugplan_t Suche_t::planeZug(const Knotenlage_t& lage, const SuchStapel_t* st, Zug z, int zuege, int schlaege,
                            Zug killer1, Zug killer2, int alpha, int obere) const {
    const Stellung_t& s = spiel_.stellung;
    const Knoteninfo_t& k = (st - 1)->knoten;
    const Knoteninfo_t& kk = st->knoten;
    const int ich = 1 - s.amZug, gegner = s.amZug;  // the move is made
    const int tiefe = lage.tiefe;
    const int opfer = st->rueck.opferTyp;
    const int art = zugArt(z);
    const int nach = zugNach(z);
    const bool schach = imSchach(s, kk);
    const bool sicher = (!((kk.angriffe[gegner].angegriffen >> nach) & 1) ||
                         ((kk.angriffe[ich].angegriffen >> nach) & 1)) &&
                        !((kk.angriffe[gegner].drohungen >> nach) & 1);
    const bool zurueckSchlag = lage.vorherSchlag && opfer >= Springer && opfer <= Dame;
    const int bonus = zurueckSchlag && nurBauern(s) ? (tiefe + 4) / 4 : 0;
    Zugplan_t plan;
    if (!lage.imSchach) {
        if (schach)
            plan.e = opfer ? 1 + bonus : (sicher ? 1 : 0);
        else if (zurueckSchlag)
            plan.e = (opfer == Dame && (st - 1)->rueck.opferTyp == Dame ? 1 : 0) + bonus;
    } else {
        plan.e = (art == ArtKoenig || opfer || sicher ? 1 : 0) + bonus;
    }
    if (gleicherZug(z, lage.singulaer))
        plan.e = std::max(plan.e, Ply);
    const bool geschuetzt = plan.e > 0 || art >= ArtUmwSpringer ||
                            (art == ArtBauer && (reihe(nach) == 2 || reihe(nach) == 7));
    if (geschuetzt)
        return plan;
    // Futility: a quiet move that cannot bring the score near alpha.
    // "Already searched" means a move before this one.
    if (tiefe <= FutilityMaxTiefe && !opfer && alpha > -MattSchwelle && obere < MattSchwelle &&
        (zuege > 1 || lage.statisch != 0) &&
        lage.statisch + futilityRand(tiefe) < alpha) {
        plan.beschnitten = true;
        return plan;
    }
    if (!opfer && !lage.imSchach && lage.pvAbstand > 0 && tiefe <= ZugzahlMaxTiefe && zuege > zugzahlGrenze(tiefe) &&
        alpha > -MattSchwelle && alpha < MattSchwelle) {
        plan.uebersprungen = true;
        return plan;
    }
    if (tiefe < 2 || zuege <= 1 || gleicherZug(z, killer1) || gleicherZug(z, killer2))
        return plan;
    const Angriffe_t& a = k.angriffe[gegner];
    const Angriffe_t& b = kk.angriffe[gegner];
    const Bitboard verloren = (a.angegriffen & ~b.angegriffen) | (a.doppelt & ~b.doppelt) |
                              (a.bauern & ~b.bauern) | (a.drohungen & ~b.drohungen);
    bool reduzieren = !(st->drohFeld & verloren);
    if (reduzieren && opfer) {
        const int mover = art <= ArtKoenig ? art : Bauer;
        reduzieren = !lage.vorherSchlag && ((kk.angriffe[gegner].angegriffen >> nach) & 1) &&
                     Tauschwert[opfer] < Tauschwert[mover];
    }
    if (reduzieren) {
        const int m = zuege + schlaege + (schlaege > 2 ? 3 : 0) + lage.basis;
        plan.r = m < 8 ? 2 : m < 14 ? lage.r2 : lage.r3;
    }
    return plan;
}

// Searches the move made at `st` against (alpha, obere), again at full depth
// and with the node's own window when it beat alpha reduced or with a null
// window, takes it back and adds the node's bitbase bias.
int Suche_t::sucheZug(SuchStapel_t* st, const Knotenlage_t& lage, const Zugplan_t& plan, int alpha, int obere,
                      int beta) {
    const int tiefe = lage.tiefe + plan.e - Ply;
    int v = -sucheKnoten(-obere, -alpha, st + 1, tiefe - plan.r, obere > alpha + 1 ? 0 : lage.pvAbstand + 1);
    if (v > alpha && (plan.r > 0 || (obere != beta && v < beta)))
        v = -sucheKnoten(-beta, -alpha, st + 1, tiefe, beta > alpha + 1 ? 0 : lage.pvAbstand + 1);
    nimmZurueck(st->rueck);
    if (st->bbBias && (v & 6) != 2 && v >= -MattSchwelle + 1 && v < MattSchwelle) {
        v += st->bbBias;
        if (v >= 2)
            v += 2;
        else if (v <= -2)
            v -= 2;
    }
    return v;
}

// A move `z` reached beta with `v`: killers and history of the node whose
// move list is `satz`; returns the table bound to store.
int Suche_t::schnitt(SuchStapel_t& satz, const Knotenlage_t& lage, Zug z, int v, std::int64_t knotenVorher) {
    const int art = zugArt(z);
    if (!(zugArt(lage.vorher) != ArtNull && zugNach(z) == zugNach(lage.vorher)) && !gleicherZug(z, satz.killer1) &&
        !lage.imSchach && art != ArtUmwSpringer && art != ArtUmwLaeufer && art != ArtUmwTurm &&
        art != ArtEnPassant) {
        satz.killer2 = satz.killer1;
        satz.killer1 = z & 0xffff;
    }
    if (satz.zuegeGesucht >= 2)
        lerne(spiel_.stellung.amZug, lage, z, Historie_t::bonus(lage.tiefe));
    return v == 0 && lage.tiefe > 1 && eigeneKnoten() == knotenVorher ? HashNichtSpeichern : HashUnten;
}

void Suche_t::lerne(int seite, const Knotenlage_t& lage, Zug z, int bonus) {
    historie_[seite].aendere(z, bonus);
    const int f = Folgehistorie_t::feld(z);
    Historie_t::ziehe(folge_.zeile(seite, lage.vorher)[f], bonus);
    Historie_t::ziehe(folge_.zeile(seite, lage.vorvorher)[f], bonus);
}

int Suche_t::sucheKnoten(int alpha, int beta, SuchStapel_t* st, int tiefe, int pvAbstand) {
    SuchStapel_t* const eltern = st - 1;
    Stellung_t& s = spiel_.stellung;
    const Knoteninfo_t& k = eltern->knoten;

    // 1. Ply.
    const int ply = st->ply = eltern->ply + 1;
    if (ply >= MaxPly)
        return 0;
    const Zug vorher = eltern->aktuellerZug;
    const bool nachNull = zugArt(vorher) == ArtNull;
    const bool vorherSchlag = !nachNull && eltern->rueck.opferTyp != 0;

    // 2. Repetition on the path and in the game history.
    if (!nachNull) {
        if (!vorherSchlag && !istBauernzug(vorher) && ply > 4) {
            // The position at ply q has its node info in the record of ply
            // q - 1; relative to this record, so a joined thread's path
            // copied higher up the stack works the same.
            for (int q = ply - 4; q >= 1 && q > letzterNullPly_; q -= 2)
                if ((st - (ply - q) - 1)->knoten.schluessel == k.schluessel)
                    return 0;
        }
        if (remisArt(spiel_, k.schluessel, false) != KeinRemis)
            return 0;
    }

    // 3. Quiescence below depth 0.
    if (tiefe < 0) {
        selTiefe_ = std::max(selTiefe_, ply);
        return ruhesuche(alpha, beta, st, -1);
    }

    // 4. Table.
    st->drohung = 0;
    st->bbErgebnis = 0;
    st->bbBias = 0;
    st->besterZug = 0;
    st->zuegeGesucht = st->schlagzuegeGesucht = 0;
    st->drohFeld = 0;
    st->singulaer = 0;
    const bool nullFenster = beta == alpha + 1;
    // The singularity test searches this node again without its table move:
    // it keeps the record's table entry, and neither cuts on it nor stores.
    const Zug ausgeschlossen = st->ausgeschlossen;
    if (ausgeschlossen) {
        if (st->hash.drohung)
            st->drohung = 1;
    } else if (tabelle_.lies(k.schluessel, ply, st->hash)) {
        const HashInfo_t& h = st->hash;
        if (nullFenster && h.tiefe >= tiefe &&
            ((h.grenze == HashOben && h.wert <= alpha) || h.grenze == HashExakt ||
             (h.grenze == HashUnten && h.wert >= beta))) {
            st->besterZug = Zug(h.zug);
            return h.wert;
        }
        if (h.drohung)
            st->drohung = 1;
    } else {
        st->hash = HashInfo_t{};
    }

    // 5., 6. Stop, an aborted split point and the hard limit; a ponder
    // search runs on the opponent's time until "ponderhit" or "stop". Reading
    // the clock at every node costs more than it saves; in node-count mode
    // every node is checked, so runs stay reproducible. Only the main
    // searcher has a root best move, so workers never test the limits. The
    // workers' counters are summed only when the limit is tested: reading
    // them at every node would pull their cache lines over at every node.
    // The main searcher that meets a stop passes it to every thread at once
    // by aborting every split point.
    if (stop_.load(std::memory_order_relaxed)) {
        brichAlleAb();
        return 0;
    }
    if (abgebrochen())
        return 0;
    if (wurzelBester_.load(std::memory_order_relaxed) && !ponder_.load(std::memory_order_relaxed) &&
        (grenzen_->knotenModus || eigeneKnoten() >= naechsteUhr_)) {
        // A count reached, not a multiple of it: the quiescence nodes in
        // between would skip most multiples. Never past a node limit, so
        // "go nodes N" stops within a few quiescence nodes of N.
        naechsteUhr_ = std::min(eigeneKnoten() + ZeitPruefIntervall, grenzen_->harteKnotenGrenze);
        if (grenzen_->harteGrenzeErreicht(knotenGesamt())) {
            stop_.store(true, std::memory_order_relaxed);
            brichAlleAb();
            return 0;
        }
    }
    if (istArbeiter_ && eigeneKnoten() >= naechsteUhr_) {
        naechsteUhr_ = eigeneKnoten() + ZeitPruefIntervall;
        if (arbeiterZeitEnde())
            return 0;
    }

    // 7. Check.
    const int ich = s.amZug, gegner = 1 - ich;
    const bool imSchachHier = imSchach(s, k);

    // 8. Bitbase probe, where the material just changed or the parent was a
    // bitbase position; shallow nodes only look into the cache.
    if (bbCache_.groesse()) {
        const int m = pvAbstand <= 1 ? 4 + 4 * pvAbstand : 12;
        int wert = 0;
        if (tiefe >= m && (eltern->bbErgebnis || vorherSchlag || zugArt(vorher) == ArtRochade) &&
            bitbaseSonde(tiefe <= m + 5, wert)) {
            st->bbErgebnis = 1;
            st->bbWert = std::int8_t(wert);
            const int seite = 1 - 2 * ich;
            if (eltern->bbErgebnis) {
                if (wert != eltern->bbWert)
                    return MattSchwelle * wert * seite;
            } else {
                const int w = BitbaseBias * wert * seite;
                if (w < 0 && alpha >= -MattSchwelle + 1)
                    return alpha;
                if (w > 0 && beta < MattSchwelle)
                    return beta;
                if (w == 0 && (beta < 0 || alpha > 0))
                    return 0;
                st->bbBias = w;
            }
        }
    }

    // 9. Static evaluation.
    const int statisch = st->statisch = bewerteKnoten(k);

    // 9a. Static-evaluation pruning: far enough above beta near the leaves,
    // no quiet move is expected to fall back below it.
    if (pvAbstand > 0 && !imSchachHier && !st->drohung && !ausgeschlossen && tiefe <= StatikMaxTiefe &&
        beta < MattSchwelle && beta > -MattSchwelle && statisch - StatikRand * tiefe >= beta)
        return statisch;

    // 9b. Razoring: far enough below alpha near the leaves, only captures
    // can save the node; when the quiescence search finds none, it fails low.
    // That search works on this node's record: when it does not fail low,
    // the node goes on without its table move, and so a ply shorter (the
    // version the match proved; keeping the move is not proven yet).
    if (pvAbstand > 0 && !imSchachHier && !st->drohung && !ausgeschlossen && tiefe <= RasurMaxTiefe &&
        alpha > -MattSchwelle && alpha < MattSchwelle &&
        statisch + RasurRand + RasurRandProPly * (tiefe / Ply) < alpha) {
        const int v = ruhesuche(alpha, alpha + 1, st, -1);
        if (v <= alpha)
            return v;
    }

    // 10. Killers of the child.
    if (imSchachHier) {
        (st + 1)->killer1 = eltern->killer1;
        (st + 1)->killer2 = eltern->killer2;
    } else {
        (st + 1)->killer1 = (st + 1)->killer2 = 0;
    }

    // 11. Null move.
    if (tiefe > 1 && !imSchachHier && !st->drohung && !ausgeschlossen) {
        bool versuche = false;
        if (nachNull) {
            versuche = zugArt((st - 2)->aktuellerZug) != ArtNull;
        } else if (statisch > beta) {
            const Farbblock_t& f = s.farbe[ich];
            if (f.anzahl[0] > f.anzahl[Bauer] + 1) {
                const Bitboard gefesselt = k.angriffe[gegner].fesselungen & f.bb[0];
                int figuren = bits::popcount(f.bb[0] & ~f.bb[Bauer] & ~gefesselt);
                if (f.anzahl[Springer] == 1 && !(f.bb[Springer] & gefesselt))
                    --figuren;
                versuche = figuren > 1;
            }
        }
        if (versuche) {
            st->epFeld = s.epFeld;
            macheNullzug(s, k, st->knoten);
            st->aktuellerZug = 0;
            st->rueck.opferTyp = 0;
            const int altNull = letzterNullPly_;
            letzterNullPly_ = ply;
            int stufen = 0;
            for (int schwelle : NullSchwellen)
                stufen += statisch > schwelle;
            const int reduktion = 2 * ((tiefe + 8 + 2 * stufen) / 16) + 6;
            (st + 1)->besterZug = 0;
            const int v = -sucheKnoten(-beta, -alpha, st + 1, tiefe - reduktion, pvAbstand + 1);
            letzterNullPly_ = altNull;
            s.amZug ^= 1;
            s.epFeld = st->epFeld;
            if (stop_.load(std::memory_order_relaxed) || abgebrochen())
                return 0;
            if (v >= beta && pvAbstand > 0)
                return v;
            if (v < -MattSchwelle && alpha > -MattSchwelle)
                st->drohung = 1;
            if ((st + 1)->besterZug)
                st->drohFeld = bit(zugNach((st + 1)->besterZug));
        }
    }

    // 11a. Internal iterative reduction: without a table move the move
    // order is a guess, and a search a ply shorter finds one sooner.
    if (tiefe >= IirMinTiefe && !st->hash.zug)
        tiefe -= Ply;

    // 11c. Singular extension of the table move.
    if (tiefe >= SingulaerMinTiefe && !ausgeschlossen && st->hash.zug && !st->bbErgebnis &&
        st->hash.grenze != HashOben && st->hash.tiefe >= tiefe - 3 * Ply && st->hash.wert > -MattSchwelle &&
        st->hash.wert < MattSchwelle) {
        const Zug tabellenZug = Zug(st->hash.zug) & 0xffff;
        const int sBeta = st->hash.wert - SingulaerRand * tiefe;
        const std::uint8_t drohung = st->drohung;
        const Bitboard drohFeld = st->drohFeld;
        st->ausgeschlossen = tabellenZug;
        const int v = sucheKnoten(sBeta - 1, sBeta, st, tiefe / 2, pvAbstand > 0 ? pvAbstand : 1);
        st->ausgeschlossen = 0;
        st->drohung = drohung;
        st->drohFeld = drohFeld;
        st->besterZug = 0;
        st->zuegeGesucht = st->schlagzuegeGesucht = 0;
        if (stop_.load(std::memory_order_relaxed) || abgebrochen())
            return 0;
        if (v < sBeta)
            st->singulaer = tabellenZug;
        else if (sBeta >= beta)
            return sBeta;
    }

    // 12. Move loop setup.
    Zug liste[MaxZuege];
    Zug* ende = imSchachHier ? erzeugeAusweichzuege(s, k, liste) : erzeugeAlleZuege(s, k, liste);
    st->anfang = st->cursor = liste;
    st->ende = ende;
    st->stufe = 0;
    st->historie = &historie_[ich];
    int bester = ply - Matt;
    int grenze = HashOben;
    const Knotenlage_t lage = knotenlage(st, tiefe, pvAbstand, imSchachHier);
    // Other threads may share the moves of this node once its first move
    // is searched; never in check, where the evasion rules would apply.
    bool teilbar = tiefe > SplitMinTiefe && !imSchachHier && !ausgeschlossen && (arbeiterAnzahl_ > 0 || istArbeiter_);
    const int alphaAnfang = alpha;

    // 13. Preselection.
    if (tiefe >= VorschauTiefe)
        nachVorneGeschaut(st, tiefe, beta);
    else if (!imSchachHier && !st->hash.zug)
        st->hash.zug = std::int32_t(dameMattProbe(st));

    bool beschnitten = false;
    // The loop's upper bound: beta for the first move, then a null window
    // (alpha, alpha + 1) for every later one, whether the first move raised
    // alpha or failed low; a later move that beats alpha is searched again
    // with the full window.
    int betaStrich = beta;
    // Quiet moves searched here so far: they lose history when a later
    // quiet move reaches beta.
    Zug ruhige[MaxZuege];
    int ruhigeAnzahl = 0;
    for (Zug z; (z = naechsterZug(st)) != 0;) {
        if (stop_.load(std::memory_order_relaxed) || abgebrochen())
            break;
        if (gleicherZug(z, ausgeschlossen) || !macheZug(s, k, st->knoten, z, st->rueck))
            continue;
        st->aktuellerZug = z;
        ++st->zuegeGesucht;
        if (st->rueck.opferTyp)
            ++st->schlagzuegeGesucht;
        zaehleKnoten();
        const std::int64_t knotenVorher = eigeneKnoten();

        const Zugplan_t plan = planeZug(lage, st, z, st->zuegeGesucht, st->schlagzuegeGesucht, st->killer1,
                                        st->killer2, alpha, betaStrich);
        if (plan.beschnitten || plan.uebersprungen) {
            nimmZurueck(st->rueck);
            beschnitten |= plan.beschnitten;
            continue;
        }
        const int v = sucheZug(st, lage, plan, alpha, betaStrich, beta);
        if (stop_.load(std::memory_order_relaxed) || abgebrochen())
            break;
        const bool ruhig = !st->rueck.opferTyp && !istUmwandlung(z);

        if (v > bester) {
            st->besterZug = z;
            bester = v;
            if (v > alpha) {
                if (v >= beta) {
                    grenze = schnitt(*st, lage, z, v, knotenVorher);
                    if (ruhig)
                        for (int i = 0; i < ruhigeAnzahl; ++i)
                            lerne(ich, lage, ruhige[i], -Historie_t::bonus(tiefe));
                    break;
                }
                grenze = HashExakt;
                alpha = v;
            }
        }
        if (ruhig)
            ruhige[ruhigeAnzahl++] = z;
        betaStrich = alpha + 1;

        // Split decision: not where the first move's tree was tiny.
        if (teilbar) {
            if (st->zuegeGesucht == 1 && eigeneKnoten() - knotenVorher < SplitMinKnoten)
                teilbar = false;
            else if (teile(st, alphaAnfang, beta, alpha, betaStrich, bester, grenze, tiefe, pvAbstand))
                break;
        }
    }

    // Node exit. Without its table move a node may have no move left: that
    // is no mate or stalemate, only a fail low of the singularity test.
    if (ausgeschlossen && st->zuegeGesucht == 0)
        return alpha;
    if (st->zuegeGesucht == 0 && !imSchachHier)
        return beschnitten ? statisch : 0;
    int ergebnis = bester;
    if (beschnitten && bester < statisch) {
        ergebnis = statisch;
        st->besterZug = 0;
    }
    if (grenze != HashNichtSpeichern && !ausgeschlossen && !stop_.load(std::memory_order_relaxed) && !abgebrochen()) {
        HashInfo_t info;
        info.wert = ergebnis;
        info.tiefe = tiefe;
        info.pvAbstand = pvAbstand;
        info.grenze = grenze;
        // A node that failed low has no best move, only the highest of its
        // upper bounds: it keeps the table move it came with (or the queen
        // move guessed in its place); without one, that highest move.
        const Zug gespeichert = grenze == HashOben && st->hash.zug ? Zug(st->hash.zug) : st->besterZug;
        info.zug = std::int32_t(gespeichert & 0xffff);
        info.drohung = st->drohung ? HashDrohung : 0;
        tabelle_.schreibe(k.schluessel, ply, info);
    }
    return ergebnis;
}
