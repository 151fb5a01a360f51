#pragma once
// The XBoard output: the engine's thinking in XBoard's format ("ply score
// time nodes pv"), error lines, hints, the "stat01:" line of
// analysis mode, and the engine's best move handed to the XBoard game flow.
//
// Owned by the start-up. Written to by the searcher's thread (thinking,
// current move, best move), the queue thread (GUI lines, errors, the
// "NoOutput" switch) and the input thread ("post", hints, "."). Flags polled
// across threads are relaxed atomics; the texts (ponder, hint, current move)
// and the "stat01:" numbers are guarded by `texte_`.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "search/schnittstelle/ausgabe.h"

class Optionen_t;
class XBoardInterface_t;
struct Suchgrenzen_t;

// Scores of the search (tenths of a centipawn, mate near +-250000) as XBoard
// shows them: centipawns, mates as 100000 plus the distance in moves.
[[nodiscard]] int xboardScore(int score);

class XBoardAusgabe_t : public Ausgabe_t {
public:
    static constexpr int KeinScore = 250000;  // last score before any thinking line

    explicit XBoardAusgabe_t(const Suchgrenzen_t& grenzen, std::FILE* ziel = stdout);

    // Silent after "quit" and while "NoOutput" is on.
    bool istStumm() const override;
    // Drops the UCI interpreter's "info string" lines, which XBoard GUIs
    // do not know.
    void schreibeZeile(const char* text) override;
    void fehler(const char* meldung, const char* detail = nullptr) override;
    void fehler2(const char* meldung, const char* detail = nullptr) override;
    void iterationsStatistik(int tiefe, int selTiefe, std::int64_t zeit, std::int64_t knoten, int hashfull,
                             std::int64_t tbhits) override;
    void besterZug(const Stellung_t& s, Zug bester, Zug ponder) override;
    void aktuellerZug(const Stellung_t& s, Zug z, int nummer, int hashfull) override;
    void hauptvariante(const Stellung_t& s, const Zug* zuege, int anzahl, int score, int alpha, int beta, int tiefe,
                       int selTiefe, std::int64_t zeit, std::int64_t knoten, int hashfull, std::int64_t tbhits,
                       bool unterdrueckt) override;
    void multiPvZeile(const Stellung_t&, const Zug*, int, int, int, int) override {}

    // Set once right after both exist, before any search.
    void setzeInterface(XBoardInterface_t* interface) { interface_.store(interface, std::memory_order_relaxed); }
    void setzeOptionen(const Optionen_t* optionen) { optionen_ = optionen; }

    // "NoOutput" as the queue thread executes it, in order with the other
    // messages; "quit" uses the base class's permanent flag instead.
    std::atomic<bool> keinOutput{false};
    std::atomic<bool> denkAnzeige{true};     // "post" / "nopost"
    std::atomic<bool> analyseAnzeige{false};  // analysis mode's display

    // A new search for the engine's move or a ponder search.
    void starteSuche(int wurzelzuege);
    // A new analysis search: display on, hint and current move cleared.
    void starteAnalyse(int wurzelzuege);
    void setzePonderText(const char* text);  // at most 6 characters kept
    // Copies into a buffer of at least 8 bytes.
    void ponderText(char* puffer) const;
    void hinweisText(char* puffer) const;
    int letzterScore() const { return letzterScore_.load(std::memory_order_relaxed); }
    // The "stat01:" line of analysis mode, written at once.
    void schreibeStatistik();

private:
    const Suchgrenzen_t& grenzen_;
    std::atomic<XBoardInterface_t*> interface_{nullptr};  // the game flow of the engine's move
    const Optionen_t* optionen_ = nullptr;  // "kibitz"; read-only while searches run

    mutable std::mutex texte_;  // guards the fields below
    int zugNummer_ = 0;
    std::int64_t analyseStart_ = 0;  // ms
    char hinweis_[8] = "";
    char ponder_[8] = "";
    char aktuellerZug_[8] = "";
    int wurzelzuege_ = 0;
    std::int64_t knoten_ = 0;
    int tiefe_ = 0;

    std::atomic<int> letzterScore_{KeinScore};
};
