#pragma once
// The alpha-beta searcher: iterative deepening with aspiration windows at the
// root, the principal-variation node search, the quiescence search and the
// move picker.
//
// Owned by the start-up (the main searcher). Everything below is written only
// by the searcher's own thread during a search, except where a field says
// otherwise; the input thread reaches it through `Sucher_t` (semaphores, stop
// and ponder flags) and `ponderhit`.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore.h>
#include <vector>

#include "board/partie.h"
#include "board/stellung.h"
#include "board/zug.h"
#include "board/zugmachen.h"
#include "bitbase/cache.h"
#include "book/buch.h"
#include "eval/bewertung.h"
#include "search/hashtabelle.h"
#include "search/sucher.h"
#include "timenet/zeitnetz.h"

constexpr int MaxPly = 100;            // a node at this ply or deeper scores 0
constexpr int StapelGroesse = 206;     // search stack records; the root is record 2
constexpr int Matt = 250000;           // the side mated at ply p scores p - Matt
constexpr int MattSchwelle = 200000;   // |score| >= this: mate or bitbase win
constexpr int Ply = 2;                 // depth units per ply
constexpr int MaxArbeiter = 31;        // worker searchers of one main searcher
// A thread waiting at its own split point helps at another one only while its
// next record lies below this one, so a copied path of up to 102 records fits.
constexpr int HilfeGrenzeSatz = 103;

struct Splitpunkt_t;
struct Splitverwaltung_t;
struct Splitauftrag_t;

// What the root split returns besides the index of a move that beat alpha.
constexpr int WurzelFertig = -1;        // every move searched, none beat alpha
constexpr int WurzelNichtGeteilt = -2;  // no split point opened
constexpr int WurzelZeitEnde = -3;      // the soft time limit ended the iteration

// History of one side to move: a signed score per row (move kind & 7) and
// destination, within [-HistorieGrenze, HistorieGrenze]. The move that
// reaches beta gains a bonus that grows with depth; every quiet move searched
// before it at that node loses as much. Each update pulls the entry towards
// its bound by the share of the bound it already holds, so the entries stay
// bounded and old results fade without any rescaling.
constexpr int HistorieGrenze = 16384;

struct Historie_t {
    std::int16_t eintrag[8 * 64] = {};

    void belohne(Zug z, int tiefe) { aendere(z, bonus(tiefe)); }
    void bestrafe(Zug z, int tiefe) { aendere(z, -bonus(tiefe)); }
    void aendere(Zug z, int b) { ziehe(eintrag[(zugArt(z) & 7) * 64 + zugNach(z)], b); }
    int wert(Zug z) const { return eintrag[(zugArt(z) & 7) * 64 + zugNach(z)]; }
    // The entry alone as a sort weight, 0 .. 0x200 (the move picker weighs
    // it with the continuation histories).
    std::uint32_t rang(Zug z) const { return std::uint32_t(wert(z) + HistorieGrenze) >> 6; }

    // Depth in half-plies.
    static int bonus(int tiefe) {
        const int d = std::max(tiefe, 0) / 2;
        return std::min(16 * d * d + 64 * d + 32, 2048);
    }
    // Adds `b` to `e` and pulls it towards its bound by the share of the
    // bound it already holds.
    static void ziehe(std::int16_t& e, int b) {
        e = std::int16_t(e + b - e * (b < 0 ? -b : b) / HistorieGrenze);
    }
};

// Continuation history: the history of a quiet move after an earlier move,
// one ply before (the opponent's reply) or two plies before (our own move
// before it). A row per side to move and earlier move (piece that stands on
// the destination afterwards, and destination), a column per move (same).
struct Folgehistorie_t {
    static constexpr int Felder = 7 * 64;  // piece 0 (none: the root or a null move) .. king
    std::vector<std::int16_t> eintrag = std::vector<std::int16_t>(2 * Felder * Felder);

    static int feld(Zug z) {
        static constexpr std::int8_t Stueck[16] = {0, 1, 2, 3, 4, 5, 6, 2, 3, 4, 5, 6, 1, 0, 0, 0};
        return Stueck[zugArt(z)] * 64 + zugNach(z);
    }
    const std::int16_t* zeile(int seite, Zug vorher) const {
        return &eintrag[std::size_t(seite * Felder + feld(vorher)) * Felder];
    }
    std::int16_t* zeile(int seite, Zug vorher) {
        return const_cast<std::int16_t*>(static_cast<const Folgehistorie_t*>(this)->zeile(seite, vorher));
    }
    void leere() { std::fill(eintrag.begin(), eintrag.end(), std::int16_t(0)); }
};

// Per-ply record. The node at ply p uses record p + 2; its own node info is
// `knoten` of the record before (written when the parent made the move).
struct SuchStapel_t {
    Zug aktuellerZug = 0;  // the move being searched at this node (0: null move)
    Zug besterZug = 0;
    Zug killer1 = 0, killer2 = 0;
    int ply = 0;
    int zuegeGesucht = 0, schlagzuegeGesucht = 0;
    int statisch = 0;                 // static evaluation after rounding
    std::uint8_t drohung = 0;         // the opponent threatens mate
    std::uint8_t bbErgebnis = 0;      // bitbase probe found a value
    std::int8_t bbWert = 0;           // +1, 0, -1 from white's view
    int bbBias = 0;
    Bitboard drohFeld = 0;            // destination of the move that refuted the null move
    Zug ausgeschlossen = 0;           // the table move, left out while its node tests it for singularity
    Zug singulaer = 0;                // the table move found singular: searched a ply deeper
    HashInfo_t hash;
    // Move list state of the picker.
    Zug* anfang = nullptr;
    Zug* cursor = nullptr;
    Zug* ende = nullptr;
    int stufe = 0;                    // 0 nothing given, 1 first move given, 2 scored and sorted
    Historie_t* historie = nullptr;
    std::uint8_t epFeld = 0;          // saved around the null move
    Knoteninfo_t knoten{};            // after the current move
    Ruecknahme_t rueck{};             // of the current move
};

// What the move loop of one node knows of the node: filled once by the node
// search, and by each thread of a split point from its copy of the path.
struct Knotenlage_t {
    int tiefe = 0;
    int pvAbstand = 0;
    int statisch = 0;
    int basis = 0;           // added to the move count that picks a reduction
    int r2 = 0, r3 = 0;      // the reductions of middle and late moves
    Zug vorher = 0;          // the move that led here (0: null move)
    Zug singulaer = 0;       // searched a ply deeper, never reduced or pruned
    Zug vorvorher = 0;       // the move before it (0: null move or none)
    bool vorherSchlag = false;
    bool imSchach = false;
};

// The rules' verdict on one move: extension and reduction in depth units,
// or pruned by futility.
struct Zugplan_t {
    int e = 0;
    int r = 0;
    bool beschnitten = false;
    bool uebersprungen = false;  // a late quiet move near the leaves, left out
};

struct Wurzelzug_t {
    Zug zug = 0;
    std::int32_t wert = 0;
    std::int32_t tiefe = 0;
    std::int32_t grenze = 0;  // HashExakt when the score lies inside the window
    std::int64_t knoten = 0;
};

// The main searcher owns the table, the bitbase loader cache, the split-point
// manager and its workers ("NumberOfProcessors" - 1). A worker is a full
// searcher with its own thread, stack, position, histories and caches that
// shares the main searcher's table, loader cache and manager; it sleeps on its
// work semaphore until a split point offers work.
class Suche_t : public Sucher_t {
public:
    Suche_t();
    // A worker of `haupt`; built and destroyed by `haupt`'s searcher thread.
    explicit Suche_t(Suche_t& haupt);
    ~Suche_t() override;
    void threadLauf() override;
    void ponderhit() override;
    void denke() override;

    // Nodes of the last search, the workers' included (exact once it has
    // finished; a running total while it runs). Any thread.
    std::int64_t knoten() const;
    Hashtabelle_t& tabelle() { return tabelle_; }
    int arbeiterZahl() const { return arbeiterAnzahl_; }
    // All threads' nodes when the last search passed its stop to every
    // split point; -1 when it did not (one thread, or no stop). For tests.
    std::int64_t knotenBeimAbbruch() const { return knotenBeimAbbruch_; }
    // The split-point manager (the main searcher's, also for a worker).
    Splitverwaltung_t& splitverwaltung() { return *verwaltung_; }
    // Makes the number of workers equal to `anzahl` (0..31); between searches.
    void passeArbeiterAn(int anzahl);
    // The root move list of the last search, best first.
    const std::vector<Wurzelzug_t>& wurzelListe() const { return wurzel_; }
    // Clears table, histories and killers: a fresh searcher's state (bench).
    void vergiss();

    // The node search and the quiescence search; public for tests that set
    // up a stack by hand.
    int sucheKnoten(int alpha, int beta, SuchStapel_t* st, int tiefe, int pvAbstand);
    // Offers the remaining moves of the node at `st` to other threads and
    // searches them with them. True when the move loop was finished this way;
    // best score, bound and best move are then in `bester`, `grenze` and
    // st->besterZug.
    // The node search on `partie` as a node at ply 0 with the limits, table
    // and workers of the last search; for tests.
    int sucheStellung(const Partie_t& partie, int alpha, int beta, int tiefe, int pvAbstand);
    bool teile(SuchStapel_t* st, int alpha, int beta, int aktAlpha, int obereGrenze, int& bester, int& grenze,
               int tiefe, int pvAbstand);
    int ruhesuche(int alpha, int beta, SuchStapel_t* st, int qTiefe);
    // The quiescence score of a game record's position over the full window,
    // computed on the caller's thread (the test-position tool); only while
    // this searcher runs no search.
    int ruhewert(const Partie_t& partie);
    Zug naechsterZug(SuchStapel_t* st);

protected:
    void vorSuche() override;
    void tabelleArbeit(std::size_t bytes, bool leeren) override;

private:
    // Tests reach the stack, the position and the histories through this to
    // call the node search, the quiescence search and the picker directly.
    friend struct SucheTestZugang_t;

    int wurzelSuche(int tiefe, int vorherigerWert);
    int bewerteKnoten(const Knoteninfo_t& k);
    // A move's history change at a node of `lage` with the side `seite` to
    // move: the side's history and both continuation histories.
    void lerne(int seite, const Knotenlage_t& lage, Zug z, int bonus);
    int extrahierePv(Zug erster, Zug* pv);
    // Probes the bitbase cache for the current position: true with the value
    // (+1 white wins, 0, -1 black wins) when it answers.
    bool bitbaseSonde(bool nurCache, int& wert);
    std::int64_t tbTreffer() const;
    // A split point this thread works under, or one above it, was told to abort.
    bool abgebrochen() const {
        for (const Splitpunkt_t* sp = aktSplit_; sp; sp = splitEltern(sp))
            if (splitAbgebrochen(sp))
                return true;
        return false;
    }
    static const Splitpunkt_t* splitEltern(const Splitpunkt_t* sp);
    static bool splitAbgebrochen(const Splitpunkt_t* sp);
    // The same on the searcher's own thread, without the lock.
    std::int64_t knotenGesamt() const;
    std::int64_t eigeneKnoten() const { return knoten_.load(std::memory_order_relaxed); }
    void zaehleKnoten() { knoten_.store(eigeneKnoten() + 1, std::memory_order_relaxed); }
    // Parallel search (splitpunkt.cpp).
    void splitSuche(Splitpunkt_t* sp, SuchStapel_t* st, bool master);
    // The root moves from index `erster` on, searched with the null window
    // (alpha, alpha + 1) by all threads together until one beats alpha.
    // Finished moves get this depth and their score; returns the index of
    // the move that beat alpha or one of the values above.
    int teileWurzel(SuchStapel_t* st, int erster, int alpha, int tiefe);
    void wurzelSplitSuche(Splitpunkt_t* sp, SuchStapel_t* st, bool master);
    // At a root split point the soft limit ends the iteration, as between the
    // moves of the root's own loop: aborts the split point and says so.
    bool wurzelZeitVorbei(Splitpunkt_t* sp);
    // The child depth of a root move made on the position, and its reduction.
    int wurzelKindTiefe(const SuchStapel_t* st, Zug z, int tiefe, bool imSchachWurzel, int nummer, int& r);
    void zeigeWurzelzug(Zug z, int nummer);
    Splitpunkt_t* oeffne(SuchStapel_t* st, const Splitauftrag_t& a);
    // Stop or the hard limit, seen by the main searcher: aborts every open
    // split point, so every thread returns at its next node wherever it
    // works. Once per search; nothing in a worker or with one thread.
    void brichAlleAb();
    // A worker's test of the main searcher's hard time limit, every few
    // hundred own nodes: with more threads than processors the main searcher
    // may be off its processor for milliseconds when the limit passes. On
    // the limit it stops the main searcher and aborts every split point.
    // Never in node-count mode, whose node counts stay the main searcher's.
    bool arbeiterZeitEnde();
    bool warteAufGeteilte(Splitpunkt_t* sp, SuchStapel_t* st, std::int64_t& warteUs);
    void gibFrei(Splitpunkt_t* sp, bool fehlHoch, std::int64_t warteUs);
    bool trittBei(Splitpunkt_t* sp, int basis);
    void verlasse(Splitpunkt_t* sp, int selVorher);
    Splitpunkt_t* waehleArbeit();
    Splitpunkt_t* waehleHilfe(const Splitpunkt_t* eigener);
    void arbeiterLauf();
    void arbeiteAn(Splitpunkt_t* sp, int basis);
    void beendeArbeiter();
    // A best move with its score, the half-ply depth it was found at and
    // the selective depth then.
    struct Ergebnis_t {
        Zug zug = 0;
        int wert = 0, tiefe = 0, selTiefe = 0;
    };
    void merkeErgebnis(Ergebnis_t& e, Zug z, int wert, int tiefe);
    void gibSchlusszeileAus(Zug bester);
    void gibPvAus(Zug z, int wert, int tiefe);
    int multiPvBericht(int tiefe);
    void sortiereWurzel();
    void bewerteZuege(SuchStapel_t* st);
    bool nachVorneGeschaut(SuchStapel_t* st, int tiefe, int beta);
    // The move loop's rules, one copy for the node search and the split
    // search (knotensuche.cpp).
    Knotenlage_t knotenlage(const SuchStapel_t* st, int tiefe, int pvAbstand, bool imSchachHier) const;
    Zugplan_t planeZug(const Knotenlage_t& lage, const SuchStapel_t* st, Zug z, int zuege, int schlaege, Zug killer1,
                       Zug killer2, int alpha, int obere) const;
    int sucheZug(SuchStapel_t* st, const Knotenlage_t& lage, const Zugplan_t& plan, int alpha, int obere, int beta);
    int schnitt(SuchStapel_t& satz, const Knotenlage_t& lage, Zug z, int v, std::int64_t knotenVorher);
    Zug dameMattProbe(SuchStapel_t* st);
    void iterationsEnde(int n, int wert);
    std::int64_t vergangen() const;

    SuchStapel_t stapel_[StapelGroesse];
    Hashtabelle_t eigeneTabelle_;  // the table in the main searcher; unused in a worker
    Hashtabelle_t& tabelle_;       // the main searcher's
    // The main searcher's loader serves the misses of every searcher's own
    // cache; all are sized from "BitbaseCache" and "NumberOfProcessors" by
    // the main searcher's thread at each search start (size 0: no probes).
    BitbaseCache_t bbLader_{0};    // used in the main searcher only
    BitbaseCache_t* lader_;
    BitbaseCache_t bbCache_;
    // Relaxed atomics: read by `ponderhit` on the input thread; plain
    // loads and stores on the hot path.
    std::atomic<std::int64_t> knoten_{0};
    std::atomic<Zug> wurzelBester_{0};
    std::atomic<bool> weiter_{true};  // the last time decision was to go on
    std::int64_t naechsteUhr_ = 0;  // own node count at which the limits are tested next
    bool alleAbgebrochen_ = false;  // this search's stop has reached every split point
    std::int64_t knotenBeimAbbruch_ = -1;
    int selTiefe_ = 0;
    int letzterNullPly_ = -1;
    int multiPv_ = 1;
    int multiPvScore_ = 0;  // tenths of a centipawn
    Partie_t spiel_{};      // the root position is made and taken back in place
    Historie_t historie_[2];
    Folgehistorie_t folge_;
    Bewertungscaches_t caches_{};
    std::vector<Wurzelzug_t> wurzel_;
    Buch_t buch_;
    Zeitnetz_t zeitnetz_;
    bool eroeffnung_ = true;

    // Parallel search. The manager lives in the main searcher; the worker
    // list is the main searcher thread's own. `aktSplit_` is this thread's
    // own; `arbeit_` is posted by whoever takes this worker off the idle list
    // (or destroys it).
    std::unique_ptr<Splitverwaltung_t> eigeneVerwaltung_;
    Splitverwaltung_t* verwaltung_;
    Splitpunkt_t* aktSplit_ = nullptr;
    SuchStapel_t* pfadBasis_ = stapel_;  // first record of the path this thread searches
    // Changed by the main searcher's thread only; `arbeiterMutex_` also lets
    // the input thread (`ponderhit`) count the workers' nodes.
    std::unique_ptr<Suche_t> arbeiter_[MaxArbeiter];
    int arbeiterAnzahl_ = 0;
    mutable std::mutex arbeiterMutex_;
    const bool istArbeiter_;
    Suche_t* const haupt_;  // the main searcher (itself in the main searcher)
    sem_t arbeit_;
    std::unique_ptr<Suchgrenzen_t> arbeiterGrenzen_;  // a worker's limits: none

    // Per search, for the output and the time network.
    int letzterGezeigterWert_ = 0;
    Zug letzterGezeigterZug_ = 0;
    Zug letzterGezeigterZweiter_ = 0;
    bool letzterWurzelzugSchlug_ = false;
    Ergebnis_t bestesErgebnis_;  // of the root's last new best move
    Zeitmerkmale_t merkmale_, merkmaleVorher_;
    Zeitlog_t zeitlog_;
    double zeitFaktor_ = ZeitFaktorNormal;
};
