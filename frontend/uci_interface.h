#pragma once
// The UCI command interpreter: keeps the game record of the current position
// and the option set, fills the search-limits record and hands searches to the
// searcher. Offers perft and divide for move-generator testing.
//
// Owned by the start-up (or by the XBoard interpreter that drives it); every
// command runs on the input thread, which never waits for a search: the
// searcher takes copies of the game record, options and limits with each
// "go" and runs searches, perft and the "book" and "time" tools in order on
// its own thread. "position" and "go" end an infinite or ponder search first
// (its best move is still written); behind a finite search they wait their
// turn. "stop", "ponderhit", "isready" and "quit" act at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "board/partie.h"
#include "board/stellung.h"
#include "board/zug.h"
#include "book/buch_sammlung.h"
#include "frontend/eingabe.h"
#include "search/schnittstelle/optionen.h"
#include "timenet/zeitnetz_trainer.h"

class Ausgabe_t;
class Sucher_t;
struct Suchgrenzen_t;

class UciInterface_t : public Eingabe_t {
public:
    // `beenden` is the program's quit flag, set by "quit".
    UciInterface_t(Sucher_t& sucher, const Option_t* tabelle, Suchgrenzen_t& grenzen, Ausgabe_t& ausgabe,
                   std::atomic<bool>& beenden);
    // Stops every search, so none writes to the output after this.
    ~UciInterface_t() override;
    void verarbeite(const char* zeile) override;
    // End of input: infinite and ponder searches stop, finite ones run to
    // their end and write their best moves; then as "quit".
    void eingabeEnde() override;

    const Partie_t& partie() const { return partie_; }
    const Knoteninfo_t& knoteninfo() const { return knoten_[knotenIndex_]; }
    Optionen_t& optionen() { return optionen_; }
    bool debug() const { return debug_; }
    // A search, perft or table work runs or waits.
    bool beschaeftigt();

private:
    void position(const char* text);
    void go(const char* zeile);
    // The "debug on" line of the limits a "go" set.
    void zeigeGrenzen();
    void perftBefehl(const char* zeile);
    void setzeOption(const char* zeile);
    void erledigeTabelle();
    // Applies one move token of "position ... moves"; false ends the command.
    bool wendeZugAn(const char* token);

    Ausgabe_t& ausgabe_;            // not owned
    Optionen_t optionen_;
    Suchgrenzen_t& grenzen_;        // owned by the start-up; filled by "go", read by the test tools
    Partie_t partie_;
    Sucher_t& sucher_;              // not owned
    Knoteninfo_t knoten_[2];        // used alternately while moves are applied
    int knotenIndex_ = 0;
    Zug wurzelzuege_[MaxZuege];     // "searchmoves"/"excludemoves"
    bool debug_ = false;
    std::size_t tabellenBytes_ = 0;  // "Hash" as last handed to the searcher
    bool tabellePruefen_ = false;    // options were set since the last table work
    std::atomic<bool>& beenden_;
    // "book" and "time": created on demand, touched only by the book and
    // time jobs on the searcher's thread (one job at a time).
    std::unique_ptr<BuchSammlung_t> buchSammlung_;
    std::unique_ptr<ZeitnetzTrainer_t> zeitTrainer_;
};
