#pragma once
// The alpha-beta searcher: iterative deepening with aspiration windows at the
// root, the principal-variation node search, the quiescence search and the
// move picker.
//
// Owned by the start-up (the main searcher). Everything below is written only
// by the searcher's own thread during a search, except where a field says
// otherwise; the input thread reaches it through `Sucher_t` (semaphores, stop
// and ponder flags) and `ponderhit`.
#include <atomic>
#include <cstdint>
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

// History of one side to move: a header and 13 x 64 counters, rows 0..7
// addressed as (move kind & 7) * 64 + destination. Unsigned 64-bit: the scale
// doubles past 2^31 before the overflow rule shrinks everything.
struct Historie_t {
    std::uint64_t inkrement = 65536;
    std::uint64_t skala = 65536;
    std::uint64_t maximum = 0;
    int exponent = 0;
    std::uint32_t zaehler = 0;
    std::uint64_t eintrag[13 * 64] = {};

    void belohne(Zug z, int tiefe);
    std::uint64_t wert(Zug z) const { return eintrag[(zugArt(z) & 7) * 64 + zugNach(z)]; }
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

struct Wurzelzug_t {
    Zug zug = 0;
    std::int32_t wert = 0;
    std::int32_t tiefe = 0;
    std::int32_t grenze = 0;  // HashExakt when the score lies inside the window
    std::int64_t knoten = 0;
};

class Suche_t : public Sucher_t {
public:
    Suche_t();
    ~Suche_t() override;
    void ponderhit() override;
    void denke() override;

    // Nodes of the last search (read after it has finished).
    std::int64_t knoten() const { return knoten_.load(std::memory_order_relaxed); }
    Hashtabelle_t& tabelle() { return tabelle_; }
    // The root move list of the last search, best first.
    const std::vector<Wurzelzug_t>& wurzelListe() const { return wurzel_; }
    // Clears table, histories and killers: a fresh searcher's state (bench).
    void vergiss();

    // The node search and the quiescence search; public for tests that set
    // up a stack by hand.
    int sucheKnoten(int alpha, int beta, SuchStapel_t* st, int tiefe, int pvAbstand);
    int ruhesuche(int alpha, int beta, SuchStapel_t* st, int qTiefe);
    // The quiescence score of a game record's position over the full window,
    // computed on the caller's thread (the test-position tool); only while
    // this searcher runs no search.
    int ruhewert(const Partie_t& partie);
    Zug naechsterZug(SuchStapel_t* st);

private:
    // Tests reach the stack, the position and the histories through this to
    // call the node search, the quiescence search and the picker directly.
    friend struct SucheTestZugang_t;

    int wurzelSuche(int tiefe, int vorherigerWert);
    int bewerteKnoten(const Knoteninfo_t& k);
    int extrahierePv(Zug erster, Zug* pv);
    // Probes the bitbase cache for the current position: true with the value
    // (+1 white wins, 0, -1 black wins) when it answers.
    bool bitbaseSonde(bool nurCache, int& wert);
    std::int64_t tbTreffer() const { return std::int64_t(bbCache_.treffer + bbLader_.treffer); }
    void gibPvAus(Zug z, int wert, int tiefe);
    int multiPvBericht(int tiefe);
    void sortiereWurzel();
    void bewerteZuege(SuchStapel_t* st);
    bool nachVorneGeschaut(SuchStapel_t* st, int tiefe, int beta);
    Zug dameMattProbe(SuchStapel_t* st);
    void iterationsEnde(int n, int wert);
    std::int64_t vergangen() const;

    SuchStapel_t stapel_[StapelGroesse];
    Hashtabelle_t tabelle_;
    // The loader serves the misses of this searcher's own cache; both are
    // sized from "BitbaseCache" at each search start (size 0: no probes).
    BitbaseCache_t bbLader_{0};
    BitbaseCache_t bbCache_{0, &bbLader_};
    // Relaxed atomics: read by `ponderhit` on the input thread; plain
    // loads and stores on the hot path.
    std::atomic<std::int64_t> knoten_{0};
    std::atomic<Zug> wurzelBester_{0};
    std::atomic<bool> weiter_{true};  // the last time decision was to go on
    int selTiefe_ = 0;
    int letzterNullPly_ = -1;
    int multiPv_ = 1;
    int multiPvScore_ = 0;  // tenths of a centipawn
    Partie_t spiel_{};      // the root position is made and taken back in place
    Historie_t historie_[2];
    Bewertungscaches_t caches_{};
    std::vector<Wurzelzug_t> wurzel_;
    Buch_t buch_;
    Zeitnetz_t zeitnetz_;
    bool eroeffnung_ = true;

    // Per search, for the output and the time network.
    int letzterGezeigterWert_ = 0;
    Zug letzterGezeigterZug_ = 0;
    Zug letzterGezeigterZweiter_ = 0;
    bool letzterWurzelzugSchlug_ = false;
    Zeitmerkmale_t merkmale_, merkmaleVorher_;
    Zeitlog_t zeitlog_;
    double zeitFaktor_ = ZeitFaktorNormal;
};
