// The move picker (table move, recapture, then the scored and sorted rest)
// and the quiescence search.
#include <algorithm>

#include "board/angriffe.h"
#include "board/bits.h"
#include "eval/material.h"
#include "search/suche.h"

namespace {

// Capture table: sort value by victim row (none, pawn, knight, bishop, rook,
// queen) and move kind 1..12, in units of 2^24. Destination not attacked by
// the opponent:
constexpr std::uint8_t FreiWert[6][13] = {
    {0, 0, 0, 0, 0, 0, 0, 0x24, 0x04, 0x14, 0xBC, 0x08, 0x8E},
    {0, 0x8C, 0x88, 0x88, 0x84, 0x80, 0x8C, 0, 0, 0, 0, 0, 0},
    {0, 0x9A, 0x96, 0x96, 0x92, 0x9E, 0x9A, 0x28, 0x08, 0x18, 0xC4, 0, 0},
    {0, 0x9C, 0x9A, 0x96, 0x94, 0x90, 0x9C, 0x28, 0x08, 0x18, 0xC4, 0, 0},
    {0, 0xAC, 0xA8, 0xA8, 0xA4, 0xA0, 0xAC, 0x2C, 0x0C, 0x1C, 0xC8, 0, 0},
    {0, 0xBC, 0xB8, 0xB8, 0xB4, 0xB0, 0xBC, 0x30, 0x10, 0x20, 0xCC, 0, 0},
};
// Destination attacked by the opponent; row 6: a knight when the side to
// move has exactly one bishop.
constexpr std::uint8_t AngegriffenWert[7][13] = {
    {0, 0, 0, 0, 0, 0, 0, 0x24, 0x04, 0x14, 0xBC, 0x08, 0x8C},
    {0, 0x7C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0x9A, 0x86, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0x9C, 0x8A, 0x88, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0xAC, 0xA8, 0xA8, 0x94, 0, 0, 0x2C, 0x0C, 0x1C, 0xC8, 0, 0},
    {0, 0xBC, 0xB8, 0xB8, 0xB4, 0xB0, 0, 0x30, 0x10, 0x20, 0xCC, 0, 0},
    {0, 0x9A, 0x86, 0x8E, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// Recapture preference by move kind (larger first).
constexpr int ZurueckWert[13] = {0, 10, 8, 6, 4, 3, 5, 2, 1, 1, 12, 0, 10};

// Pawn-ending promotion penalties by promotion kind 7..10.
constexpr std::uint32_t UmwandlungsMalus[4] = {0x08000000, 0x00100000, 0x00200000, 0x28000000};

// The lowest byte is white's promotion rank, so white pawns advance towards lower bits and black
// pawns towards higher ones.
constexpr Bitboard Reihe2und7 = 0x00ff00000000ff00ULL;
constexpr Bitboard Reihe7 = 0x000000000000ff00ULL;  // white's seventh
constexpr Bitboard Reihe2 = 0x00ff000000000000ULL;  // white's second
constexpr Bitboard Reihe6 = 0x0000000000ff0000ULL;
constexpr Bitboard Reihe3 = 0x0000ff0000000000ULL;

constexpr int QSchwelleSchach = 769;    // below alpha by more: checks only, no pushes
constexpr int QSicher = 531;            // below: only safe targets

// Slot 0 of the counts includes the king, so a total of pawns plus one on both sides means that no
// other piece is left.
bool nurBauern(const Stellung_t& s) {
    return s.farbe[0].anzahl[0] == s.farbe[0].anzahl[Bauer] + 1 &&
           s.farbe[1].anzahl[0] == s.farbe[1].anzahl[Bauer] + 1;
}

}  // namespace

// Replaces each move from the cursor on with a 32-bit word, the sort key in the upper half and the
// move in the lower half, then sorts ascending, so the smallest key is played first. Moves already
// handed out lie before the cursor and stay untouched. It reads the node info and the move of the
// parent record and the move of the record before that, so all of these must be set.
void Suche_t::bewerteZuege(SuchStapel_t* st) {
    const Stellung_t& s = spiel_.stellung;
    const Knoteninfo_t& k = (st - 1)->knoten;
    const int ich = s.amZug, gegner = 1 - ich;
    const Historie_t& h = *st->historie;
    const Zug vorher = (st - 1)->aktuellerZug;
    const int vorherNach = zugArt(vorher) != ArtNull ? zugNach(vorher) : -1;
    const Zug k1 = st->killer1, k2 = st->killer2;
    const std::int16_t* const folge1 = folge_.zeile(ich, vorher);
    // At the root, record 2, this reads record 0, which therefore needs a defined move as well; 0
    // selects the row for no move.
    const std::int16_t* const folge2 = folge_.zeile(ich, (st - 2)->aktuellerZug);
    // The history and both continuation histories as a sort weight, 0 .. 0x200.
    const auto rang = [&](Zug z) {
        // Each of the three terms lies within 16384 of zero, so the shifted sum runs from 0 to
        // 98304 and the quotient from 0 to 512. A move without any history gets 256.
        const int f = Folgehistorie_t::feld(z);
        return std::uint32_t(h.wert(z) + folge1[f] + folge2[f] + 3 * HistorieGrenze) / 192;
    };
    const Farbblock_t& g = s.farbe[gegner];
    const Bitboard gegnerAngriff = k.angriffe[gegner].angegriffen;

    // With other pieces on the board, a larger `wert` is better and is turned into a small key at
    // the end. The pawn-ending branch builds the key directly, so there each subtraction moves a
    // move forward.
    if (!nurBauern(s)) {
        const bool einLaeufer = s.farbe[ich].anzahl[Laeufer] == 1;
        for (Zug* p = st->cursor; p < st->ende; ++p) {
            const Zug z = *p & 0xffff;
            const int art = zugArt(z), nach = zugNach(z);
            int zeile = 0;
            if ((g.bb[0] >> nach) & 1)
                zeile = figurAuf(s, gegner, nach);
            std::uint32_t t;
            if ((gegnerAngriff >> nach) & 1)
                t = AngegriffenWert[zeile == Springer && einLaeufer ? 6 : zeile][art];
            else
                t = FreiWert[zeile][art];
            const std::uint32_t hist = rang(z);
            // History adds at most two units of the table value, so it mostly orders moves within
            // one table class.
            std::uint32_t wert = hist * 0x10000 + (t << 24);
            if (nach == vorherNach)
                wert += 0x80000;
            if (gleicherZug(z, k1))
                wert += 0x0C000000;
            // The second killer gains by a smaller starting value, 0x08000000 against the first
            // killer's 0x0C000000. For quiet moves with table value 0 and neutral history the keys
            // are 0xF2FF0000 for the first killer, 0xF6FF0000 for the second and 0xFEFF0000 for
            // the others.
            const std::uint32_t schluessel = (gleicherZug(z, k2) ? 0xF7FF0000u : 0xFFFF0000u) - wert;
            *p = (schluessel & 0xffff0000u) | z;
        }
    } else {
        // Enemy pawns that their own side does not defend, widened by the neighbouring squares on
        // the same rank; the file masks stop the shift from wrapping round the board edge.
        Bitboard schwach = g.bb[Bauer] & ~k.angriffe[gegner].angegriffen;
        schwach |= ((schwach << 1) & OhneLinieA) | ((schwach >> 1) & OhneLinieH);
        // Adds the squares directly in front of those pawns, seen in their direction of travel.
        // King moves onto this set get a slightly smaller key below and so come a little earlier.
        const Bitboard koenigMeiden = schwach | (ich == Weiss ? schwach << 8 : schwach >> 8);
        const Bitboard meineAngriffe = k.angriffe[ich].angegriffen;
        for (Zug* p = st->cursor; p < st->ende; ++p) {
            const Zug z = *p & 0xffff;
            const int art = zugArt(z), nach = zugNach(z);
            std::uint32_t wert = (0xFFFFu - rang(z)) * 0x10000u;
            if (gleicherZug(z, k1))
                wert -= 0x200000;
            else if (gleicherZug(z, k2))
                wert -= 0x180000;
            // The table is subtracted, so a larger entry means earlier. With neutral history a
            // queen promotion gets 0xD6FF0000, ahead of a plain pawn capture at 0xF6FF0000.
            if (istUmwandlung(z))
                wert -= UmwandlungsMalus[art - ArtUmwSpringer];
            if (art == ArtEnPassant) {
                wert -= 0x1000000;
            } else {
                if ((g.bb[Bauer] >> nach) & 1) {
                    wert -= nach == vorherNach ? 0x8080000 : 0x8000000;
                    if (!((gegnerAngriff >> nach) & 1))
                        wert -= 0x200000;
                }
                if ((meineAngriffe >> nach) & 1)
                    wert -= 0x100000;
                if (art == ArtKoenig && ((koenigMeiden >> nach) & 1))
                    wert -= 0x40000;
            }
            *p = (wert & 0xffff0000u) | z;
        }
    }
    // Equal keys are decided by the move bits, which keeps the order deterministic.
    std::sort(st->cursor, st->ende);
}

// Returns the next move without its sort bits, or 0 when the list is used up. The first call tries
// one move without scoring the list, because a cutoff by it saves the scoring and sorting. The
// caller must set the list pointers, `stufe`, `hash.zug` and `historie` beforehand.
Zug Suche_t::naechsterZug(SuchStapel_t* st) {
    if (st->cursor >= st->ende)
        return 0;
    if (st->stufe == 0) {
        st->stufe = 1;
        const Zug tabellenZug = Zug(st->hash.zug) & 0xffff;
        if (tabellenZug) {
            for (Zug* p = st->cursor; p < st->ende; ++p) {
                // The table move is played only if it is found in this node's list, so an entry
                // that does not fit the position is ignored. Swapping it to the cursor and
                // stepping past it keeps it from being given twice.
                if (gleicherZug(*p, tabellenZug)) {
                    std::swap(*p, *st->cursor);
                    return *st->cursor++ & 0xffff;
                }
            }
        }
        // Recapture on the square the previous move went to.
        const Zug vorher = (st - 1)->aktuellerZug;
        const int art = zugArt(vorher);
        const Stellung_t& s = spiel_.stellung;
        const int ziel = zugNach(vorher);
        // Reached only when no table move was given. Piece moves and promotions qualify as the
        // previous move.
        if (art != ArtNull && art != ArtBauer && art != ArtKoenig && art != ArtRochade && art != ArtEnPassant &&
            (((s.farbe[0].bb[0] | s.farbe[1].bb[0]) >> ziel) & 1)) {
            Zug* kandidat = nullptr;
            int kWert = -1;
            for (Zug* p = st->cursor; p < st->ende; ++p) {
                if (zugNach(*p) != ziel)
                    continue;
                const int a = zugArt(*p);
                if (!kandidat) {
                    kandidat = p;
                    kWert = ZurueckWert[a];
                    // This special value applies only to the first candidate; later pawns count
                    // 10. A first pawn with 11 therefore holds against another pawn and yields
                    // only to a queen promotion at 12, while one with 9 is replaced by the next
                    // pawn.
                    if (a == ArtBauer)
                        kWert = (linie(zugVon(*p)) <= 2 && linie(ziel) > linie(zugVon(*p))) ? 11 : 9;
                } else if (ZurueckWert[a] > kWert) {
                    kandidat = p;
                    kWert = ZurueckWert[a];
                }
            }
            if (kandidat) {
                std::swap(*kandidat, *st->cursor);
                return *st->cursor++ & 0xffff;
            }
        }
    }
    // Also reached in the first call when neither a table move nor a recapture was found.
    if (st->stufe == 1) {
        bewerteZuege(st);
        st->stufe = 2;
        if (st->cursor >= st->ende)
            return 0;
    }
    return *st->cursor++ & 0xffff;
}

// Negamax over tactical moves, with scores seen from the side to move. It needs the parent
// record's `knoten`, `ply` and `aktuellerZug`, and may return a score outside the window. `qTiefe`
// falls by one per ply, which narrows the capture margins.
int Suche_t::ruhesuche(int alpha, int beta, SuchStapel_t* st, int qTiefe) {
    SuchStapel_t* const eltern = st - 1;
    Stellung_t& s = spiel_.stellung;
    const Knoteninfo_t& k = eltern->knoten;
    const int ply = st->ply = eltern->ply + 1;
    const int ich = s.amZug, gegner = 1 - ich;
    const bool imSchachHier = imSchach(s, k);
    st->besterZug = 0;
    int bester;

    // 1., 2. Draws; standing pat only when not in check.
    if (imSchachHier) {
        // A node's own info sits one record back, so `st - 5` is the position four plies earlier.
        // At ply 4, record 6, that is record 1, the root's info; a smaller ply would reach below
        // it.
        if ((ply > 3 && k.schluessel == (st - 5)->knoten.schluessel) || unzureichendesMaterial(s))
            return 0;
        // Stays the result if no legal move is found: mate at ply 5 gives -249995.
        bester = ply - Matt;
    } else {
        if (zugArt(eltern->aktuellerZug) != ArtNull && unzureichendesMaterial(s))
            return 0;
        bester = st->statisch = bewerteKnoten(k);
        // 3. Standing pat.
        if (bester > alpha) {
            if (bester >= beta)
                return bester;
            alpha = bester;
        }
    }

    // 4. Capture targets from the material margins.
    Bitboard ziele = 0;
    int schachModus = 0;
    if (!imSchachHier) {
        const Farbblock_t& g = s.farbe[gegner];
        // The margin shrinks with depth: 685 at `qTiefe` -1 and 425 at -5, or 500 more when the
        // opponent has exactly one pawn.
        const int t = 65 * qTiefe + (g.anzahl[Bauer] == 1 ? 1250 : 750);
        const Bitboard sicher = (k.angriffe[ich].angegriffen & ~k.angriffe[gegner].angegriffen) |
                                k.angriffe[ich].drohungen;
        for (int typ = Springer; typ <= Dame; ++typ) {
            const int n = g.anzahl[typ];
            if (!n)
                continue;
            // The material difference is what the opponent loses with one piece of this type. If
            // that is 800, standing pat lies 1000 below alpha and the margin is 685, the sum is
            // 485: above 0 but below 531, so only safe squares become targets.
            const int gewinn = bester + materialNachAnzahl(typ, n) - materialNachAnzahl(typ, n - 1) - alpha + t;
            if (gewinn > 0)
                ziele |= gewinn < QSicher ? g.bb[typ] & sicher : g.bb[typ];
        }
        if (g.anzahl[Bauer]) {
            const int n = g.anzahl[Bauer];
            const int gb = bester + materialNachAnzahl(Bauer, n) - materialNachAnzahl(Bauer, n - 1) - alpha;
            const Bitboard bauern = g.bb[Bauer];
            // Ranks seen from the opponent: where its pawns promote from next
            // move, and one rank further back.
            const Bitboard vorletzte = gegner == Weiss ? Reihe7 : Reihe2;
            const Bitboard davor = gegner == Weiss ? Reihe6 : Reihe3;
            const auto stufe = [&](int summe, Bitboard b) {
                if (summe > 0)
                    ziele |= summe < QSicher ? b & sicher : b;
            };
            // The stages only add targets, so a pawn needs to pass just one of them. Pawns close
            // to promotion get the larger allowance and stay targets when ordinary pawns no longer
            // do.
            stufe(gb + t + 680, (bauern & k.angriffe[ich].bauern & Reihe2und7) | (bauern & vorletzte));
            stufe(gb + t + 135, bauern & davor);
            if (gb + t > 0)
                ziele |= (gb + t < QSicher ? bauern & sicher : bauern) | (s.epFeld ? bit(s.epFeld) : 0);
        }
        // Only the first quiescence ply asks for checks, which limits how far checking sequences
        // can grow.
        schachModus = qTiefe == -1 ? (bester + QSchwelleSchach < alpha ? 1 : 2) : 0;
    }

    // 5. Generation.
    Zug liste[MaxZuege];
    Zug* ende = erzeugeTaktischeZuege(s, k, ziele, schachModus, liste);
    st->anfang = st->cursor = liste;
    st->ende = ende;
    st->stufe = 0;
    // The record may still hold a table move from another node; clearing it lets the picker start
    // with the recapture.
    st->hash.zug = 0;
    st->historie = &historie_[ich];

    // 6. Moves.
    for (Zug z; (z = naechsterZug(st)) != 0;) {
        if (stop_.load(std::memory_order_relaxed) || abgebrochen())
            return bester;
        // A move to a square the opponent attacks that loses material in
        // the exchange there is left out, unless it gives check.
        const int art = zugArt(z);
        const int nach = zugNach(z);
        bool verliert = false;
        if (!imSchachHier && art >= ArtBauer && art <= ArtDame && ((k.angriffe[gegner].angegriffen >> nach) & 1)) {
            const int opfer = ((s.farbe[gegner].bb[0] >> nach) & 1) ? figurAuf(s, gegner, nach) : 0;
            // The exchange is computed only when the victim is worth less than the moving piece,
            // and before the move is made, since it needs the position as it stands. Whether the
            // move gives check is known only afterwards, so the verdict is applied after making
            // it.
            verliert = Tauschwert[opfer] < Tauschwert[art] && tauschbilanz(s, z) < 0;
        }
        if (!macheZug(s, k, st->knoten, z, st->rueck))
            continue;
        st->aktuellerZug = z;
        // Counted before the losing moves are dropped, so those count as nodes too.
        zaehleKnoten();
        const Knoteninfo_t& kk = st->knoten;
        if (verliert && !imSchach(s, kk)) {
            nimmZurueck(st->rueck);
            continue;
        }
        // A child at ply 100 is not searched and keeps the score 0.
        int v = 0;
        if (ply + 1 <= MaxPly - 1) {
            selTiefe_ = std::max(selTiefe_, ply + 1);
            v = -ruhesuche(-beta, -alpha, st + 1, qTiefe - 1);
        }
        nimmZurueck(st->rueck);
        // The best move is recorded even when its score stays at or below alpha, so `bester` can
        // be a tighter bound than alpha.
        if (v > bester) {
            st->besterZug = z;
            if (v > alpha) {
                if (v >= beta)
                    return v;
                alpha = v;
            }
            bester = v;
        }
    }
    // Without a playable move this is the mate score in check, otherwise the static evaluation.
    return bester;
}

// Overwrites the searcher's position and first stack records and clears the stop flag, which a
// running search would not survive.
int Suche_t::ruhewert(const Partie_t& partie) {
    // The root record as `denke` sets it up: the position's node info in the
    // record before the root's, no move leading to it.
    spiel_ = partie;
    berechneKnoteninfo(spiel_.stellung, stapel_[1].knoten);
    // Gives the searched node ply 0, since each node adds one to its parent's ply.
    stapel_[1].ply = -1;
    stapel_[0].aktuellerZug = stapel_[1].aktuellerZug = 0;
    stapel_[1].rueck.opferTyp = 0;
    stop_.store(false, std::memory_order_relaxed);
    return ruhesuche(-Matt, Matt, &stapel_[2], -1);
}
