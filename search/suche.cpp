// The searcher object and the search driver: iterative deepening, the root
// search with aspiration windows and MultiPV, principal variation and output,
// time decisions, best and ponder move.
#include "search/suche.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/bits.h"
#include "board/angriffe.h"
#include "eval/erkenner.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/splitpunkt.h"

namespace {

constexpr int AspirationsFenster = 200;     // half width around the last score (20 cp)
constexpr std::int64_t StatistikAb = 2000;  // ms before iteration statistics appear
constexpr std::int64_t CurrmoveAb = 4000;   // ms before "currmove" lines appear
constexpr std::int64_t PvImmerAb = 1000;    // ms after which every new best move is shown
constexpr int MaxIteration = 99;
constexpr int WurzelTeilenAb = 5;           // root depths from which the threads share the root moves

// Root move order: exact first; then higher score, greater depth, more nodes,
// smaller move.
bool vorWurzel(const Wurzelzug_t& a, const Wurzelzug_t& b) {
    if ((a.grenze == HashExakt) != (b.grenze == HashExakt))
        return a.grenze == HashExakt;
    if (a.wert != b.wert)
        return a.wert > b.wert;
    if (a.tiefe != b.tiefe)
        return a.tiefe > b.tiefe;
    if (a.knoten != b.knoten)
        return a.knoten > b.knoten;
    return a.zug < b.zug;
}


}  // namespace

Suche_t::Suche_t()
    : tabelle_(eigeneTabelle_),
      lader_(&bbLader_),
      bbCache_(0, &bbLader_),
      eigeneVerwaltung_(std::make_unique<Splitverwaltung_t>()),
      verwaltung_(eigeneVerwaltung_.get()),
      istArbeiter_(false),
      haupt_(this) {
    sem_init(&arbeit_, 0, 0);
    stapel_[1].ply = -1;
    starteThread();
}

Suche_t::Suche_t(Suche_t& haupt)
    : tabelle_(haupt.tabelle_),
      lader_(&haupt.bbLader_),
      bbCache_(0, &haupt.bbLader_),
      verwaltung_(haupt.verwaltung_),
      istArbeiter_(true),
      haupt_(&haupt),
      arbeiterGrenzen_(std::make_unique<Suchgrenzen_t>()) {
    sem_init(&arbeit_, 0, 0);
    stapel_[1].ply = -1;
    grenzen_ = arbeiterGrenzen_.get();
    starteThread();
}

Suche_t::~Suche_t() {
    if (istArbeiter_)
        beendeArbeiter();
    else
        beendeThread();
    passeArbeiterAn(0);
    sem_destroy(&arbeit_);
}

void Suche_t::threadLauf() {
    if (istArbeiter_)
        arbeiterLauf();
    else
        Sucher_t::threadLauf();
}

std::int64_t Suche_t::knoten() const {
    std::lock_guard<std::mutex> lock(arbeiterMutex_);
    return knotenGesamt();
}

std::int64_t Suche_t::knotenGesamt() const {
    std::int64_t n = eigeneKnoten();
    for (int i = 0; i < arbeiterAnzahl_; ++i)
        n += arbeiter_[i]->eigeneKnoten();
    return n;
}

std::int64_t Suche_t::tbTreffer() const {
    std::uint64_t n = bbCache_.treffer.load(std::memory_order_relaxed) + bbLader_.treffer.load(std::memory_order_relaxed);
    for (int i = 0; i < arbeiterAnzahl_; ++i)
        n += arbeiter_[i]->bbCache_.treffer.load(std::memory_order_relaxed);
    return std::int64_t(n);
}

void Suche_t::vergiss() {
    tabelle_.leere();
    historie_[0] = Historie_t{};
    historie_[1] = Historie_t{};
    folge_.leere();
    for (SuchStapel_t& r : stapel_)
        r.killer1 = r.killer2 = 0;
}

std::int64_t Suche_t::vergangen() const {
    return Suchgrenzen_t::jetzt() - grenzen_->startzeit;
}

void Suche_t::vorSuche() {
    knoten_.store(0, std::memory_order_relaxed);
    wurzelBester_.store(0, std::memory_order_relaxed);
    weiter_.store(true, std::memory_order_relaxed);
}

void Suche_t::tabelleArbeit(std::size_t bytes, bool leeren) {
    // A new size gives a new, empty table: clearing it again would only
    // touch every page.
    if (!tabelle_.setzeGroesse(bytes) && leeren)
        tabelle_.leere();
}

void Suche_t::ponderhit() {
    ponder_.store(false, std::memory_order_relaxed);
    if (!wurzelBester_.load(std::memory_order_relaxed))
        return;
    if (!weiter_.load(std::memory_order_relaxed) || grenzen_->weicheGrenzeErreicht(knoten()))
        stop_.store(true, std::memory_order_relaxed);
}

bool Suche_t::bitbaseSonde(bool nurCache, int& wert) {
    const Stellung_t& s = spiel_.stellung;
    if (!bbCache_.groesse() || s.rochade)
        return false;
    const int maxSteine = std::min(bbCache_.maxSteine.load(std::memory_order_relaxed),
                                   lader_->maxSteine.load(std::memory_order_relaxed));
    if (s.farbe[0].anzahl[0] + s.farbe[1].anzahl[0] > maxSteine)
        return false;
    return bbCache_.sondiere(s, nurCache, wert) != 0;
}

int Suche_t::bewerteKnoten(const Knoteninfo_t& k) {
    const Stellung_t& s = spiel_.stellung;
    const Erkennung_t e = endspielErkenner(s);
    int v;
    if (e.art == 2)
        v = e.wert;
    else if (e.art == 1)
        v = bewerte(s, k, caches_) + e.wert;
    else
        v = bewerte(s, k, caches_);
    // Odd multiples of 8: equal scores from nearly equal evaluations, and
    // never an exact draw score by accident.
    if (v > 1)
        return (v & ~15) + 8;
    if (v < -1)
        return ((v - 1) | 15) - 7;
    return v;
}

void Suche_t::sortiereWurzel() {
    std::stable_sort(wurzel_.begin(), wurzel_.end(), vorWurzel);
}

// The line ends after a move that repeats a position of the line, and after
// one that makes the game a draw by threefold repetition (counting the
// game's positions before the root) or by the fifty-move rule: a GUI that
// plays the line out ends the game there.
int Suche_t::extrahierePv(Zug erster, Zug* pv) {
    Stellung_t s = spiel_.stellung;
    Knoteninfo_t k[MaxPly + 2];
    k[0] = stapel_[1].knoten;
    std::uint64_t schluessel[MaxPly + 2];
    schluessel[0] = k[0].schluessel;
    int n = 0;
    Zug z = erster;
    int vorherWert = 0;
    int halbzuege = spiel_.historienLaenge - 1;  // since the last capture or pawn move
    while (n < MaxPly) {
        Ruecknahme_t r;
        if (!istPseudolegal(s, k[n], z) || !macheZug(s, k[n], k[n + 1], z, r))
            break;
        pv[n++] = z & 0xffff;
        schluessel[n] = k[n].schluessel;
        const int art = zugArt(z);
        halbzuege = r.opferTyp || art == ArtBauer || art == ArtEnPassant || istUmwandlung(z) ? 0 : halbzuege + 1;
        bool wiederholt = halbzuege >= 100;
        for (int i = n - 2; i >= 0 && !wiederholt; i -= 2)
            wiederholt = schluessel[i] == schluessel[n];
        wiederholt = wiederholt || zaehleWiederholungen(spiel_, schluessel[n]) >= 2;
        if (wiederholt || n >= MaxPly - 1)
            break;
        HashInfo_t info;
        if (!tabelle_.lies(k[n].schluessel, n, info) || zugArt(Zug(info.zug)) == ArtNull)
            break;
        if (n > 1 && info.wert != -vorherWert && info.grenze != HashExakt)
            break;
        vorherWert = info.wert;
        z = Zug(info.zug);
    }
    return n;
}

void Suche_t::merkeErgebnis(Ergebnis_t& e, Zug z, int wert, int tiefe) {
    e.zug = z;
    e.wert = wert;
    e.tiefe = tiefe;
    e.selTiefe = selTiefe_;
}

// The last "info" line before "bestmove": the deepest finished search of the
// move played (the last completed iteration's, or a later one's whose
// search of that move ended before the stop), with the search's final
// nodes, time and table figures. Never suppressed, so GUIs and match
// runners read the depth and score of the move played.
void Suche_t::gibSchlusszeileAus(Zug bester) {
    const Ergebnis_t& e = bestesErgebnis_;
    if (!e.zug || !gleicherZug(e.zug, bester))
        return;
    Zug pv[MaxPly];
    const int laenge = extrahierePv(bester, pv);
    ausgabe_->hauptvariante(spiel_.stellung, pv, laenge, e.wert, -Matt, Matt, e.tiefe / 2, e.selTiefe, vergangen(),
                            knotenGesamt(), tabelle_.fuellgrad(), tbTreffer(), false);
}

void Suche_t::gibPvAus(Zug z, int wert, int tiefe) {
    Zug pv[MaxPly];
    const int laenge = extrahierePv(z, pv);
    const std::int64_t zeit = vergangen();
    bool unterdrueckt = true;
    if ((tiefe > 2 && (stapel_[2].zuegeGesucht > 1 || std::abs(wert - letzterGezeigterWert_) > 100 ||
                       !gleicherZug(z, letzterGezeigterZug_))) ||
        zeit > PvImmerAb)
        unterdrueckt = false;
    else if (debug_ || std::abs(wert) > MattSchwelle)
        unterdrueckt = false;
    ausgabe_->hauptvariante(spiel_.stellung, pv, laenge, wert, -Matt, Matt, tiefe / 2, selTiefe_, zeit, knotenGesamt(),
                            tabelle_.fuellgrad(), tbTreffer(), unterdrueckt);
    merkeErgebnis(bestesErgebnis_, z, wert, tiefe);
    if (!unterdrueckt) {
        letzterGezeigterWert_ = wert;
        letzterGezeigterZug_ = z;
        letzterGezeigterZweiter_ = laenge > 1 ? pv[1] : 0;
    }
}

int Suche_t::multiPvBericht(int tiefe) {
    if (tiefe <= 8)
        return -1;
    sortiereWurzel();
    int nummer = 0;
    for (const Wurzelzug_t& w : wurzel_) {
        if (nummer >= multiPv_ || w.grenze != HashExakt)
            break;
        Zug pv[MaxPly];
        const int laenge = extrahierePv(w.zug, pv);
        ausgabe_->multiPvZeile(spiel_.stellung, pv, laenge, ++nummer, w.wert, tiefe / 2);
        // The best move is the one of line 1, also among equal scores.
        if (nummer == 1) {
            wurzelBester_.store(w.zug, std::memory_order_relaxed);
            merkeErgebnis(bestesErgebnis_, w.zug, w.wert, tiefe);
        }
    }
    for (std::size_t i = 0; i < wurzel_.size(); ++i)
        if (wurzel_[i].tiefe < tiefe)
            return int(i);
    return int(wurzel_.size());
}

void Suche_t::zeigeWurzelzug(Zug z, int nummer) {
    if (vergangen() > CurrmoveAb || debug_)
        ausgabe_->aktuellerZug(spiel_.stellung, z, nummer, tabelle_.fuellgrad());
}

// Extension and reduction of a root move; at the root every capture of a
// piece counts as a recapture. `nummer` counts the moves made so far.
int Suche_t::wurzelKindTiefe(const SuchStapel_t* st, Zug z, int tiefe, bool imSchachWurzel, int nummer, int& r) {
    const Stellung_t& s = spiel_.stellung;
    const Knoteninfo_t& kk = st->knoten;
    const int opfer = st->rueck.opferTyp;
    const int ich = 1 - s.amZug, gegner = s.amZug;
    const int nach = zugNach(z);
    const bool schach = imSchach(s, kk);
    const bool sicher = (!((kk.angriffe[gegner].angegriffen >> nach) & 1) ||
                         ((kk.angriffe[ich].angegriffen >> nach) & 1)) &&
                        !((kk.angriffe[gegner].drohungen >> nach) & 1);
    const bool nurBauern = s.farbe[0].anzahl[0] == s.farbe[0].anzahl[Bauer] + 1 &&
                           s.farbe[1].anzahl[0] == s.farbe[1].anzahl[Bauer] + 1;
    const int bonus = nurBauern && opfer >= Springer ? (tiefe + 4) / 4 : 0;
    int e = 0;
    if (!imSchachWurzel) {
        if (schach)
            e = opfer ? 1 + bonus : (sicher ? 1 : 0);
        else if (opfer)
            e = (opfer == Dame && !(s.farbe[0].anzahl[Dame] + s.farbe[1].anzahl[Dame]) ? 1 : 0) + bonus;
    } else {
        if (zugArt(z) == ArtKoenig || opfer)
            e = 1;
        else
            e = sicher ? 1 : 0;
        e += bonus;
    }
    r = (nummer <= multiPv_ || zugArt(z) >= ArtUmwSpringer || e > 0 || opfer ||
         (zugArt(z) == ArtBauer && (reihe(nach) == 2 || reihe(nach) == 7)))
            ? 0
            : Ply;
    return tiefe - Ply + e;
}

int Suche_t::wurzelSuche(int tiefe, int vorherigerWert) {
    Stellung_t& s = spiel_.stellung;
    SuchStapel_t* const st = &stapel_[2];
    const Knoteninfo_t& k = stapel_[1].knoten;
    const int anzahl = int(wurzel_.size());
    selTiefe_ = 0;
    // Root bitbase probe, so the children know whether their parent is a
    // bitbase position.
    st->bbErgebnis = 0;
    st->bbBias = 0;
    int bbWert = 0;
    if (bitbaseSonde(false, bbWert)) {
        st->bbErgebnis = 1;
        st->bbWert = std::int8_t(bbWert);
    }
    st->zuegeGesucht = st->schlagzuegeGesucht = 0;

    // 2. Table shortcut.
    if (multiPv_ == 1) {
        HashInfo_t info;
        if (tabelle_.lies(k.schluessel, 0, info) && info.grenze == HashExakt && info.tiefe >= tiefe) {
            for (Wurzelzug_t& w : wurzel_) {
                if (!gleicherZug(w.zug, Zug(info.zug)))
                    continue;
                // Only one move may be exact at a time with MultiPV 1; an
                // older exact move must not sort before this one.
                for (Wurzelzug_t& andere : wurzel_)
                    andere.grenze = 0;
                w.wert = info.wert;
                w.tiefe = tiefe;
                w.grenze = HashExakt;
                wurzelBester_.store(w.zug, std::memory_order_relaxed);
                merkeErgebnis(bestesErgebnis_, w.zug, info.wert, tiefe);
                const bool unterdrueckt = info.tiefe >= tiefe + 2 && anzahl > 1;
                if (!unterdrueckt) {
                    Zug pv[MaxPly];
                    const int laenge = extrahierePv(w.zug, pv);
                    ausgabe_->hauptvariante(s, pv, laenge, info.wert, -Matt, Matt, tiefe / 2, selTiefe_, vergangen(),
                                            knotenGesamt(), tabelle_.fuellgrad(), tbTreffer(), false);
                    letzterGezeigterWert_ = info.wert;
                    letzterGezeigterZug_ = w.zug;
                    letzterGezeigterZweiter_ = laenge > 1 ? pv[1] : 0;
                }
                return info.wert;
            }
        }
    }

    // 3. Static evaluation of the root.
    st->statisch = bewerteKnoten(k);
    const bool imSchachWurzel = imSchach(s, k);

    // 4. Window.
    int alpha = -Matt, beta = Matt;
    if (tiefe >= 3 && multiPv_ == 1) {
        alpha = std::max(vorherigerWert - AspirationsFenster, -Matt);
        beta = std::min(vorherigerWert + AspirationsFenster, Matt);
    }
    int schritt = AspirationsFenster;
    int bester = -Matt;

    bool geteilt = false;  // a root split point finished some of this depth's moves
    for (int i = 0; i < anzahl && !stop_.load(std::memory_order_relaxed); ++i) {
        // Once the first move has set the window, the threads search the
        // rest together while none beats alpha; the move that does comes
        // next and is searched here with the full window.
        if (i > 0 && multiPv_ == 1 && bester > -Matt && beta == alpha + 1 && tiefe >= WurzelTeilenAb &&
            arbeiterAnzahl_ > 0) {
            const int ergebnis = teileWurzel(st, i, alpha, tiefe);
            if (ergebnis != WurzelNichtGeteilt) {
                geteilt = true;
                if (ergebnis < 0 || stop_.load(std::memory_order_relaxed))
                    break;
                std::rotate(wurzel_.begin() + i, wurzel_.begin() + ergebnis, wurzel_.begin() + ergebnis + 1);
            }
        }
        Wurzelzug_t& w = wurzel_[i];
        const Zug z = w.zug;
        zeigeWurzelzug(z, i + 1);

        if (!macheZug(s, k, st->knoten, z, st->rueck))
            continue;
        st->aktuellerZug = z;
        ++st->zuegeGesucht;
        const int opfer = st->rueck.opferTyp;
        if (opfer)
            ++st->schlagzuegeGesucht;
        if (w.tiefe == tiefe && (w.grenze == HashExakt || geteilt)) {
            nimmZurueck(st->rueck);
            continue;
        }
        const std::int64_t knotenVorher = knotenGesamt();
        zaehleKnoten();
        int r;
        const int kindTiefe = wurzelKindTiefe(st, z, tiefe, imSchachWurzel, st->zuegeGesucht, r);
        int v = -sucheKnoten(-beta, -alpha, st + 1, kindTiefe - r, beta == alpha + 1 ? 1 : 0);
        if (multiPv_ == 1) {
            while (!stop_.load(std::memory_order_relaxed)) {
                if (v <= alpha && bester == -Matt)
                    alpha = std::max(v - schritt, -Matt);
                else if (v < beta)
                    break;
                else
                    beta = std::min(v + schritt, Matt);
                v = -sucheKnoten(-beta, -alpha, st + 1, kindTiefe, beta == alpha + 1 ? 1 : 0);
                schritt += schritt / 2;  // the step widens by half at each fail
            }
        } else if (v >= beta) {
            v = -sucheKnoten(-Matt, -alpha, st + 1, kindTiefe, 0);
        }
        nimmZurueck(st->rueck);
        if (stop_.load(std::memory_order_relaxed))
            break;

        letzterWurzelzugSchlug_ = opfer != 0;
        w.knoten = knotenGesamt() - knotenVorher;
        w.wert = v;
        w.tiefe = tiefe;
        const bool warExakt = w.grenze == HashExakt;
        w.grenze = 0;
        if (v > bester) {
            wurzelBester_.store(z, std::memory_order_relaxed);
            bester = v;
            gibPvAus(z, v, tiefe);
        }
        int neustart = -1;
        if (v > alpha) {
            w.grenze = HashExakt;
            if (multiPv_ == 1) {
                alpha = v;
                beta = v + 1;
            } else {
                neustart = multiPvBericht(tiefe);
                // The MultiPV-th best exact score of this depth bounds the window.
                std::vector<int> werte;
                for (const Wurzelzug_t& x : wurzel_)
                    if (x.grenze == HashExakt && x.tiefe == tiefe)
                        werte.push_back(x.wert);
                if (int(werte.size()) >= multiPv_) {
                    std::nth_element(werte.begin(), werte.begin() + (multiPv_ - 1), werte.end(), std::greater<int>());
                    alpha = werte[std::size_t(multiPv_ - 1)];
                    if (multiPvScore_ > 0)
                        alpha = std::min(alpha, bester - multiPvScore_);
                    beta = alpha + 1;
                }
            }
        } else if (multiPv_ > 1 && warExakt) {
            neustart = multiPvBericht(tiefe);
        }
        if (neustart >= 0)
            i = neustart - 1;

        // The soft limit ends the iteration between root moves; the moves
        // searched so far keep their scores.
        if (i + 1 < anzahl && !ponder_.load(std::memory_order_relaxed) &&
            grenzen_->weicheGrenzeErreicht(knotenGesamt()))
            break;
    }
    return bester;
}

void Suche_t::iterationsEnde(int n, int wert) {
    const Stellung_t& s = spiel_.stellung;
    const Knoteninfo_t& k = stapel_[1].knoten;
    merkmaleVorher_ = merkmale_;
    Zeitmerkmale_t& m = merkmale_;
    const Zug bester = wurzel_.empty() ? 0 : wurzel_[0].zug;
    const bool geaendert = n >= 2 && !gleicherZug(bester, merkmaleVorher_.pv[0]);
    m.geaendert[2] = merkmaleVorher_.geaendert[1];
    m.geaendert[1] = merkmaleVorher_.geaendert[0];
    m.geaendert[0] = geaendert;
    m.imSchach = imSchach(s, k);
    const int art = zugArt(bester);
    const int ich = s.amZug, gegner = 1 - s.amZug;
    m.taktisch = istUmwandlung(bester) || art == ArtEnPassant || letzterWurzelzugSchlug_ ||
                 (art >= ArtBauer && art <= ArtKoenig && ((s.farbe[gegner].bb[0] >> zugNach(bester)) & 1));
    m.wurzelzuege = int(wurzel_.size());
    const Bitboard figuren = s.farbe[gegner].bb[0];
    const Angriffe_t& a = k.angriffe[ich];
    const Angriffe_t& d = k.angriffe[gegner];
    m.bedroht = bits::popcount((figuren & a.angegriffen & (~d.angegriffen | s.farbe[gegner].bb[Koenig])) |
                               (figuren & a.drohungen));
    m.knotenBester = m.knotenGroesster = m.knotenZweiter = m.knotenGesamt = 0;
    for (const Wurzelzug_t& w : wurzel_) {
        m.knotenGesamt += w.knoten;
        if (gleicherZug(w.zug, bester)) {
            m.knotenBester = w.knoten;
        } else if (w.knoten > m.knotenGroesster) {
            m.knotenZweiter = m.knotenGroesster;
            m.knotenGroesster = w.knoten;
        } else if (w.knoten > m.knotenZweiter) {
            m.knotenZweiter = w.knoten;
        }
    }
    Zug pv[MaxPly] = {};
    const int laenge = bester ? extrahierePv(bester, pv) : 0;
    for (int i = 0; i < 4; ++i)
        m.pv[i] = i < laenge ? pv[i] : 0;
    m.wert = wert;

    std::string zeile;
    double ausgabe = ZeitFaktorNormal;
    const std::int64_t nKnoten = knotenGesamt();
    if (n > 1 && nKnoten > ZeitNetzKnoten) {
        double e[ZeitEingaben];
        zeitEingaben(merkmale_, merkmaleVorher_, e);
        zeile = merkmalText(e);
        liesMerkmalText(zeile, e);
        ausgabe = zeitnetz_.faktor(e);
    }
    zeitlog_.iteration(geaendert, zeile, nKnoten);
    zeitlog_.setzeAusgabe(ausgabe);
    zeitFaktor_ = zeitFaktor(n, nKnoten, eroeffnung_, ausgabe);
}

int Suche_t::sucheStellung(const Partie_t& partie, int alpha, int beta, int tiefe, int pvAbstand) {
    spiel_ = partie;
    berechneKnoteninfo(spiel_.stellung, stapel_[1].knoten);
    stapel_[1].ply = -1;
    stapel_[0].aktuellerZug = stapel_[1].aktuellerZug = 0;
    stapel_[1].rueck.opferTyp = 0;
    stapel_[1].bbErgebnis = 0;
    stapel_[2].killer1 = stapel_[2].killer2 = 0;
    letzterNullPly_ = -1;
    wurzelBester_.store(0, std::memory_order_relaxed);
    stop_.store(false, std::memory_order_relaxed);
    alleAbgebrochen_ = false;
    verwaltung_->haltend.store(false, std::memory_order_relaxed);
    knotenBeimAbbruch_ = -1;
    return sucheKnoten(alpha, beta, &stapel_[2], tiefe, pvAbstand);
}

void Suche_t::denke() {
    // 1. The game record; the root's node info goes into the record before
    // the root's, like every node's own node info.
    spiel_ = *partie_;
    Stellung_t& s = spiel_.stellung;
    berechneKnoteninfo(s, stapel_[1].knoten);
    stapel_[1].ply = -1;
    stapel_[0].aktuellerZug = stapel_[1].aktuellerZug = 0;
    stapel_[1].rueck.opferTyp = 0;
    stapel_[1].killer1 = stapel_[1].killer2 = 0;
    letzterNullPly_ = -1;

    // 2. Table.
    if (optionen_->nimmKnopf(OptClearHash))
        tabelle_.leere();
    tabelle_.setzeGroesse(std::size_t(optionen_->zahl(OptHash)) << 20);

    // 3. MultiPV; the margin option is in centipawns.
    multiPv_ = std::max<int>(1, int(optionen_->zahl(OptMultiPV)));
    multiPvScore_ = int(optionen_->zahl(OptMultiPVScore)) * 10;

    // 4. Opening: nearly all pieces still on their first two ranks.
    const Bitboard grundreihen = 0xffff00000000ffffULL;
    if (bits::popcount((s.farbe[0].bb[0] | s.farbe[1].bb[0]) & grundreihen) >= 31)
        eroeffnung_ = true;

    // 5. Book: it picks moves to play. An infinite search is analysis and
    // shows its lines in book positions too.
    if (optionen_->an(OptOwnBook) && !unendlich_.load(std::memory_order_relaxed)) {
        Zug zug = 0, ponder = 0;
        if (buch_.waehleZug(optionen_->text(OptBookFile), s, zug, &ponder)) {
            eroeffnung_ = true;
            warteBisPonderEnde();
            ausgabe_->besterZug(s, zug, ponder);
            return;
        }
    }

    // 6. Bitbase caches, split among the loader and the threads. 7. Worker
    // searchers: "NumberOfProcessors" - 1, each with a cache of its own
    // served by the loader.
    const int threads = std::clamp(int(optionen_->zahl(OptNumberOfProcessors)), 1, MaxArbeiter + 1);
    std::uint64_t lader = 0, proThread = 0;
    BitbaseCache_t::teileCache(std::uint64_t(optionen_->zahl(OptBitbaseCache)) << 20, threads, lader, proThread);
    bbLader_.setzePfad(optionen_->text(OptBitbasePath));
    bbLader_.setzeGroesse(lader);
    bbCache_.setzePfad(optionen_->text(OptBitbasePath));
    bbCache_.setzeGroesse(proThread);
    bbLader_.treffer.store(0, std::memory_order_relaxed);
    bbCache_.treffer.store(0, std::memory_order_relaxed);
    passeArbeiterAn(threads - 1);
    for (int i = 0; i < arbeiterAnzahl_; ++i) {
        Suche_t& a = *arbeiter_[i];
        a.bbCache_.setzePfad(optionen_->text(OptBitbasePath));
        a.bbCache_.setzeGroesse(proThread);
        a.bbCache_.treffer.store(0, std::memory_order_relaxed);
        a.knoten_.store(0, std::memory_order_relaxed);
        a.naechsteUhr_ = 0;
    }

    // 8. Root move list.
    wurzel_.clear();
    for (int i = 0; i < wurzelzugAnzahl_; ++i) {
        Wurzelzug_t w;
        w.zug = wurzelzuege_[i];
        wurzel_.push_back(w);
    }

    // 9. Per-search state.
    knoten_.store(0, std::memory_order_relaxed);
    naechsteUhr_ = 0;
    alleAbgebrochen_ = false;
    verwaltung_->haltend.store(false, std::memory_order_relaxed);
    knotenBeimAbbruch_ = -1;
    selTiefe_ = 0;
    weiter_.store(true, std::memory_order_relaxed);
    wurzelBester_.store(0, std::memory_order_relaxed);
    tabelle_.neueSuche();
    merkmale_ = merkmaleVorher_ = Zeitmerkmale_t{};
    zeitlog_.neueSuche();
    letzterGezeigterWert_ = 0;
    letzterGezeigterZug_ = letzterGezeigterZweiter_ = 0;
    letzterWurzelzugSchlug_ = false;
    bestesErgebnis_ = Ergebnis_t{};

    // 10. Iterative deepening. An empty root list (mate or stalemate at the
    // root) runs no iteration and answers move 0.
    int wert = 0;
    for (int n = 0; !wurzel_.empty(); ++n) {
        const int erster = wurzel_[0].wert;
        if (erster - n < -Matt - 2 || erster + n > Matt + 2)
            break;
        wert = wurzelSuche(2 * n + 1, wert);
        if (stop_.load(std::memory_order_relaxed))
            break;
        const std::int64_t zeit = vergangen();
        if (n > 0 && (zeit > StatistikAb || debug_))
            ausgabe_->iterationsStatistik(n, selTiefe_, zeit, knotenGesamt(), tabelle_.fuellgrad(), tbTreffer());
        sortiereWurzel();
        iterationsEnde(n, wert);
        if (n >= MaxIteration)
            break;
        const bool ponder = ponder_.load(std::memory_order_relaxed);
        if (wurzel_.size() > 1 || wurzelzuegeGegeben_) {
            if (grenzen_->naechsteIteration(knotenGesamt(), n + 1, zeitFaktor_ * 100)) {
                weiter_.store(true, std::memory_order_relaxed);
            } else {
                weiter_.store(false, std::memory_order_relaxed);
                if (!ponder)
                    break;
            }
        } else {
            weiter_.store(false, std::memory_order_relaxed);
            if (!ponder)
                break;
        }
    }

    // 11. Time log.
    const char* logName = optionen_->text(OptTimeLogfile);
    if (std::strcmp(logName, "/dev/null") != 0) {
        char name[OptionTextGroesse];
        if (expandiereLogName(logName, name, sizeof name)) {
            optionen_->setzeText(OptTimeLogfile, name);
            logName = optionen_->text(OptTimeLogfile);
        }
        (void)zeitlog_.schreibe(logName);
    }

    // 12. Best and ponder move.
    eroeffnung_ = false;
    warteBisPonderEnde();
    Zug bester = wurzelBester_.load(std::memory_order_relaxed);
    if (!bester && !wurzel_.empty())
        bester = wurzel_[0].zug;
    Zug ponder = 0;
    if (bester) {
        Stellung_t nachher = s;
        Knoteninfo_t kNachher;
        Ruecknahme_t r;
        HashInfo_t info;
        if (istPseudolegal(nachher, stapel_[1].knoten, bester) &&
            macheZug(nachher, stapel_[1].knoten, kNachher, bester, r) &&
            tabelle_.lies(kNachher.schluessel, 1, info) && zugArt(Zug(info.zug)) != ArtNull &&
            istPseudolegal(nachher, kNachher, Zug(info.zug)) && istLegal(nachher, kNachher, Zug(info.zug)))
            ponder = Zug(info.zug);
    }
    gibSchlusszeileAus(bester);
    ausgabe_->besterZug(s, bester, ponder);
}
