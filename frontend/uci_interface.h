#pragma once
// The UCI command interpreter: keeps the game record of the current position
// and the option set, fills the search-limits record and hands searches to the
// searcher. Offers perft and divide for move-generator testing.
//
// Owned by the start-up (or by the XBoard interpreter that drives it); every
// command runs on the input thread. The searcher's thread reads the game
// record, options and limits during a search; "position", "go" and "perft"
// wait for a running search before changing them.
#include <atomic>
#include <cstdint>
#include <memory>

#include "board/partie.h"
#include "board/stellung.h"
#include "board/zug.h"
#include "book/buch_sammlung.h"
#include "frontend/eingabe.h"
#include "frontend/optionen.h"
#include "timenet/zeitnetz_trainer.h"

class Ausgabe_t;
class Sucher_t;
struct Suchgrenzen_t;

class UciInterface_t : public Eingabe_t {
public:
    // `beenden` is the program's quit flag, set by "quit".
    UciInterface_t(Sucher_t& sucher, const Option_t* tabelle, Suchgrenzen_t& grenzen, Ausgabe_t& ausgabe,
                   std::atomic<bool>& beenden);
    void verarbeite(const char* zeile) override;

    const Partie_t& partie() const { return partie_; }
    const Knoteninfo_t& knoteninfo() const { return knoten_[knotenIndex_]; }
    Optionen_t& optionen() { return optionen_; }
    bool debug() const { return debug_; }

private:
    void position(const char* text);
    void go(const char* zeile);
    void perftBefehl(const char* zeile);
    // Applies one move token of "position ... moves"; false ends the command.
    bool wendeZugAn(const char* token);

    Ausgabe_t& ausgabe_;            // not owned
    Optionen_t optionen_;
    Suchgrenzen_t& grenzen_;        // owned by the start-up
    Partie_t partie_;
    Sucher_t& sucher_;              // not owned
    Knoteninfo_t knoten_[2];        // used alternately while moves are applied
    int knotenIndex_ = 0;
    Zug wurzelzuege_[MaxZuege];     // "searchmoves"/"excludemoves"
    bool debug_ = false;
    std::atomic<bool>& beenden_;
    std::unique_ptr<BuchSammlung_t> buchSammlung_;  // "book": created on demand
    std::unique_ptr<ZeitnetzTrainer_t> zeitTrainer_;  // "time": created on demand
};
