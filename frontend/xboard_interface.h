#pragma once
// The XBoard command interpreter (protocol version 2). It never touches the
// searcher: every XBoard command becomes zero or more UCI command lines and GUI
// lines on its message queue, which the queue thread hands in order to the
// UCI interpreter and the output. It keeps its own game record, move list,
// clocks and mode flags, from which it builds the "position" and "go" lines,
// and plays the engine's move when the search delivers it (`zugDerEngine`).
//
// Owned by the start-up. Commands run on the input thread and `zugDerEngine`
// on the searcher's thread; both hold `sperre_` while they run, and it guards
// every field below it. Neither ever waits while holding it: putting on the
// queue never blocks, and "quit" releases it before waiting for the queue.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "board/partie.h"
#include "board/stellung.h"
#include "board/zug.h"
#include "frontend/eingabe.h"
#include "frontend/xboard_queue.h"

class Optionen_t;
class XBoardAusgabe_t;

class XBoardInterface_t : public Eingabe_t {
public:
    // `uci` runs the UCI lines; `optionen` is its option set ("Resign" is
    // read from it); `beenden` is the program's quit flag.
    XBoardInterface_t(Eingabe_t& uci, const Optionen_t& optionen, XBoardAusgabe_t& ausgabe,
                      std::atomic<bool>& beenden);
    ~XBoardInterface_t() override;
    void verarbeite(const char* zeile) override;
    // End of input without "quit": as "quit".
    void eingabeEnde() override;

    // The search's best move for the root position `s`: the game flow after
    // the engine's move. Called by the output on the searcher's thread.
    void zugDerEngine(const Stellung_t& s, Zug bester, Zug ponder);

    // For tests: wait until the queue thread has executed every message.
    void warteAufQueue() { queue_.warteBisLeer(); }
    // For tests: the move list (each move padded to 6 characters).
    std::string zugliste();
    // For tests: set the last four scores (newest first).
    void setzeScores(const int* scores, int anzahl);

private:
    struct Periode_t {
        std::int32_t zuege;  // 0 or less: the rest of the game; -1 also: unused
        double basis;        // ms
        double inkrement;    // ms
    };

    void setzeVorgaben();
    void lege(const char* text, NachrichtArt art = NachrichtArt::Uci, const char* detail = nullptr);
    void stoppSequenz();
    void sendePosition(const char* suffix = nullptr);
    void starteAnalyseNeu();
    void denke(const char* ponderZug);
    // The period in force and the moves to go (0: none) after `m` moves.
    int periode(int m, int& movestogo) const;
    std::int64_t zeitBonus() const;
    // Writes the result line (at once, or else through the queue).
    bool pruefeSpielende(bool direkt);
    void baueParteiNeu();
    // The pongs kept while the engine thought, in order.
    void sendePong();
    // Queues the start-up file's option lines; names a missing file.
    // `werte`, when given, takes the option lines too.
    void liesStartDatei(Optionen_t* werte = nullptr);
    void beende(std::unique_lock<std::mutex>& sperre);
    int plies() const { return int(zugliste_.size() / 6); }
    const Knoteninfo_t& knoten() const { return knoten_[knotenIndex_]; }
    // Makes the move in the game record and appends its padded text.
    bool spieleZug(Zug z, const char* text);

    void protover(const char* zeile);
    void level(const char* zeile);
    void usermove(const char* zeile);
    void setboard(const char* zeile);
    void ping(const char* zeile);
    void option(const char* rest);

    std::mutex sperre_;
    Eingabe_t& uci_;                // not owned
    const Optionen_t& optionen_;    // not owned; the UCI interpreter's
    XBoardAusgabe_t& ausgabe_;      // not owned
    std::atomic<bool>& beenden_;    // not owned
    XboardUciQueue_t queue_;

    Partie_t partie_;
    Knoteninfo_t knoten_[2];
    int knotenIndex_ = 0;
    Zug vorhersage_ = 0;            // the predicted opponent move
    std::string positionText_;      // "startpos" or "fen ..."
    std::string zugliste_;          // moves padded to 6 characters
    Periode_t perioden_[3];
    std::int64_t eigeneUhr_ = 0;    // ms
    std::int64_t zeitstempel_ = 0;  // ms, of the last "go" or "usermove"
    // Both apply when both are set, together with the clock unless "st".
    std::int64_t festeZeit_ = -1;   // "st" in ms, -1 none
    std::int64_t tiefenGrenze_ = -1;  // "sd", -1 none
    bool force_ = false;
    bool analyse_ = false;
    bool hard_ = false;
    bool ponderSuche_ = false;      // a ponder search runs
    bool denkt_ = false;            // a search for the engine's own move runs
    std::vector<std::string> pongs_;  // pings that came while thinking
    int protokoll_ = 1;
    bool startDateiGelesen_ = false;
    int scores_[4] = {};            // newest first
    int scoreAnzahl_ = 0;
    int zuegeSeitAngebot_ = 0;
    bool gegnerBietet_ = false;
    bool engineWeiss_ = false;
};
