#pragma once
// The searcher interface. A searcher owns one thread of its own, so the input
// thread stays free to read "stop" and "ponderhit" while a search runs.
//
// Hand-over between the input thread and the searcher thread: three counting
// semaphores. "go" waits for `fertig` (1 = idle), posts `start` and waits for
// `angenommen`; the searcher thread posts `fertig` when the search has ended.
// Besides the semaphores the two threads meet only through the polled flags.
#include <atomic>
#include <cstdint>
#include <semaphore.h>
#include <thread>

#include "board/partie.h"
#include "board/zug.h"

class Ausgabe_t;
class Optionen_t;
struct Suchgrenzen_t;

// Flags of `starte`.
constexpr int SucheFlagPonder = 1;
constexpr int SucheFlagDebug = 4;
constexpr int SucheFlagSynchron = 128;  // run `denke` in the calling thread

class Sucher_t {
public:
    Sucher_t();
    Sucher_t(const Sucher_t&) = delete;
    Sucher_t& operator=(const Sucher_t&) = delete;

    virtual void threadLauf();
    // Stops a running search and joins the thread.
    virtual ~Sucher_t();
    // The opponent played the expected move.
    virtual void ponderhit();
    // One whole search, reporting through the output; runs on the searcher's thread.
    virtual void denke() = 0;

    // Starts a search. Waits for a previous one to end (unless synchronous);
    // `wurzelzuege` nullptr: all legal moves of the position.
    void starte(const Partie_t& partie, Optionen_t& optionen, int flags, Suchgrenzen_t& grenzen, Ausgabe_t& ausgabe,
                const Zug* wurzelzuege = nullptr, int anzahl = 0);
    // Ends a running search; returns when no search runs.
    void stoppe();
    // Returns when no search runs, without stopping one.
    void warteBisFertig();
    // Sleeps while the search runs on the opponent's time; called before a
    // best move is printed.
    void warteBisPonderEnde() const;

protected:
    // Written by the input thread, polled by the searcher thread(s).
    std::atomic<bool> stop_{false};
    std::atomic<bool> ponder_{false};

    // The most derived constructor calls this last, and its destructor calls
    // beendeThread first: the thread must only run on a complete object.
    void starteThread();
    void beendeThread();

    // Owned by the front end; set by `starte` before each search and not
    // changed by it while the search runs.
    const Partie_t* partie_ = nullptr;
    Optionen_t* optionen_ = nullptr;
    Suchgrenzen_t* grenzen_ = nullptr;
    Ausgabe_t* ausgabe_ = nullptr;

    sem_t start_;       // initial 0: a search is handed over
    sem_t angenommen_;  // initial 0: the searcher thread took it
    sem_t fertig_;      // initial 1: idle

    std::thread thread_;  // joinable while the thread exists
    std::atomic<bool> quit_{false};  // written by the owner's thread at destruction

    // Written by `starte` before `start_` is posted, read by the searcher thread.
    bool debug_ = false;
    bool wurzelzuegeGegeben_ = false;  // "searchmoves" or "excludemoves" came with "go"
    Zug wurzelzuege_[MaxZuege];
    int wurzelzugAnzahl_ = 0;
};
