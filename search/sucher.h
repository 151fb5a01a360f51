#pragma once
// The searcher interface. A searcher owns one thread of its own, so the input
// thread stays free to read "stop", "ponderhit", "isready" and "quit" while a
// search runs.
//
// Jobs: the front end never waits for a search. `starte` queues a search with
// copies of everything it reads (game record, option values, limits, root
// moves) and returns at once; `fuehreAus` queues other work (perft, table
// changes) that must not overlap a search. The searcher thread runs the jobs in
// order. The queue, the running job and the per-job flags of queued jobs are
// guarded by `mutex_`; the running job's stop, ponder and infinite flags are
// relaxed atomics polled by the search and changed under `mutex_`.
//
// One front-end thread drives a searcher: the UCI interpreter, or the XBoard
// interpreter through it. Only that thread queues jobs, so a searcher it finds
// idle stays idle until it queues the next one.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "board/partie.h"
#include "board/zug.h"
#include "search/schnittstelle/grenzen.h"

class Ausgabe_t;
class Optionen_t;

// Flags of `starte`.
constexpr int SucheFlagPonder = 1;
constexpr int SucheFlagUnendlich = 2;  // "go infinite": "bestmove" only after "stop"
constexpr int SucheFlagDebug = 4;
constexpr int SucheFlagSynchron = 128;  // run `denke` in the calling thread

class Sucher_t {
public:
    // Work queued with `fuehreAus`; `stop` is set by `stoppe` and "quit".
    using Aufgabe_t = std::function<void(const std::atomic<bool>& stop)>;

    Sucher_t();
    Sucher_t(const Sucher_t&) = delete;
    Sucher_t& operator=(const Sucher_t&) = delete;

    virtual void threadLauf();
    // Stops every job and joins the thread.
    virtual ~Sucher_t();
    // The opponent played the expected move: called for a running ponder
    // search only, with `mutex_` held.
    virtual void ponderhit();
    // One whole search, reporting through the output; runs on the searcher's thread.
    virtual void denke() = 0;

    // Queues a search and returns at once; with SucheFlagSynchron runs it in
    // the calling thread instead (the searcher must be idle). The game
    // record, option values, limits and root moves are copied now, so the
    // caller may change its own at once; `wurzelzuege` nullptr: all legal
    // moves of the position.
    void starte(const Partie_t& partie, Optionen_t& optionen, int flags, const Suchgrenzen_t& grenzen,
                Ausgabe_t& ausgabe, const Zug* wurzelzuege = nullptr, int anzahl = 0);
    // Queues work for the searcher's thread, after every job queued before.
    void fuehreAus(Aufgabe_t aufgabe);
    // Work on the transposition table: at once in the calling thread when the
    // searcher is idle, else queued behind the jobs, so no search pays for it.
    void richteTabelleEin(std::size_t bytes, bool leeren);

    // Ends the running job and every queued one (each search still writes
    // its best move); returns when the searcher is idle.
    void stoppe();
    // Ends infinite and ponder searches, running or queued; does not wait.
    void stoppeOffene();
    // The front end's "ponderhit": a queued ponder search becomes a normal
    // one; a running one gets `ponderhit`.
    void meldePonderhit();
    // Returns when every job has ended, without stopping one.
    void warteBisFertig();
    // A job runs or waits.
    [[nodiscard]] bool beschaeftigt();
    // Work other than searches (perft, table work) runs or waits, and no
    // search: "isready" then answers after that work, never after a search.
    [[nodiscard]] bool nurAndereArbeit();

    // The limits of the running (or last) search; written by the searcher
    // thread when a search starts, read by the search and by outputs it calls.
    const Suchgrenzen_t& grenzen() const { return grenzenLauf_; }

protected:
    // Running job's flags. Written under `mutex_` (the search itself may set
    // `stop_` at its hard limit), polled by the searcher thread(s).
    std::atomic<bool> stop_{false};
    std::atomic<bool> ponder_{false};
    std::atomic<bool> unendlich_{false};

    // The most derived constructor calls this last, and its destructor calls
    // beendeThread first: the thread must only run on a complete object.
    void starteThread();
    void beendeThread();

    // Called by the searcher thread with `mutex_` held right before a search
    // starts, so a "ponderhit" at once sees this search's state, not the last one's.
    virtual void vorSuche() {}
    // The table work of `richteTabelleEin`; searchers without a table ignore it.
    virtual void tabelleArbeit(std::size_t, bool) {}
    // Waits before a best move is written: while the search runs on the
    // opponent's time, and in infinite mode until "stop". Every search calls
    // it right before its best move.
    void warteBisPonderEnde();

    // Of the running search, set when it starts and not changed while it runs:
    // the searcher's own copies (the caller's, in synchronous mode).
    const Partie_t* partie_ = nullptr;
    Optionen_t* optionen_ = nullptr;
    const Suchgrenzen_t* grenzen_ = &grenzenLauf_;
    Ausgabe_t* ausgabe_ = nullptr;
    Suchgrenzen_t grenzenLauf_;
    bool debug_ = false;
    bool wurzelzuegeGegeben_ = false;  // "searchmoves" or "excludemoves" came with "go"
    Zug wurzelzuege_[MaxZuege];
    int wurzelzugAnzahl_ = 0;

    std::thread thread_;             // joinable while the thread exists
    std::atomic<bool> quit_{false};  // written by the owner's thread at destruction

private:
    struct Auftrag_t;
    // Takes over a queued search: pointers, root moves, flags (mutex_ held).
    void uebernimm(Auftrag_t& a);
    bool istLeer() const { return !laufend_ && auftraege_.empty(); }
    // A search that has only its best move left to write is as good as
    // over: the front end's checks wait for it rather than see it running.
    void warteAufAuslaufende(std::unique_lock<std::mutex>& sperre);

    std::mutex mutex_;
    std::condition_variable arbeit_;    // a job was queued, or quit
    std::condition_variable leer_;      // the searcher became idle
    std::condition_variable freigabe_;  // stop or ponderhit arrived
    std::deque<std::unique_ptr<Auftrag_t>> auftraege_;  // guarded by mutex_
    Auftrag_t* laufend_ = nullptr;                      // guarded by mutex_
    bool eigeneArbeit_ = false;  // table work in the front end's thread; guarded by mutex_
};
