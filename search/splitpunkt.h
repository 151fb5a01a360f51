#pragma once
// Split points of the parallel search. A thread whose node has searched its
// first move opens a split point; idle workers join it and take the node's
// remaining moves one at a time from the owner's move picker; results merge
// into the split point's alpha, best score, best move and bound; a fail-high
// aborts everything below it.
//
// Owned by the main searcher (the manager with its 20 slots), shared by the
// main searcher and all its workers. Locks: the manager's mutex before a
// split point's mutex; both are held for bookkeeping only, never around a
// search call or output.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <semaphore.h>

#include "board/partie.h"
#include "board/zug.h"
#include "search/suche.h"

constexpr int SplitpunktAnzahl = 20;
constexpr int MaxSplitThreads = 6;  // the master and up to five joined threads

// One slot of the manager.
//
// `mutex` guards every plain field while the slot is in use. The atomics are
// written under `mutex` (or, for a free slot, under the manager's lock) and
// read without it by threads that pick a slot or a split point to join: those
// choices are heuristics, and the join re-checks under `mutex`.
//
// Life of a slot: free; taken by a master under the manager's lock; open
// while moves remain; closed; freed by its master, under the manager's lock,
// after every joined thread has left (the semaphore is back at 1).
struct Splitpunkt_t {
    std::mutex mutex;
    // 1 while no thread works at the slot. The master takes it when opening;
    // the last thread to leave posts it; the master waits for it and posts it
    // back before freeing the slot.
    sem_t semaphor;

    std::atomic<bool> frei{true};
    std::atomic<bool> offen{false};        // joined threads may still take moves
    std::atomic<int> threadzahl{0};        // threads working here, master included
    std::atomic<int> ausgegeben{0};        // moves handed out
    std::atomic<int> tiefe{0};             // remaining depth of the node
    std::atomic<int> prioritaet{1};
    // Fail-high or stop: everything below returns. Read at every node by
    // every thread below the split point, so it has a cache line of its
    // own, away from the lock and the counters written at every move.
    alignas(64) std::atomic<bool> abgebrochen{false};

    // Written by the master when it opens the slot; read-only until it is
    // freed, so joined threads read them after taking `mutex` once.
    alignas(64) Partie_t partie{};
    SuchStapel_t* masterSatz = nullptr;  // the master's record of the split node
    SuchStapel_t* pfadAnfang = nullptr;  // the master's record that starts its path
    int pfadLaenge = 0;                  // records from pfadAnfang up to the split node's
    int alphaAnfang = 0, beta = 0;
    int letzterNullPly = -1;
    int pvAbstand = 0;
    Splitpunkt_t* eltern = nullptr;  // the split point the master worked under, or none
    Zug killer[3][2] = {};           // of the three plies below the node, at opening
    // A root split point hands out the root list's moves by index instead of
    // the node's move picker; the list does not change while it is open.
    bool wurzel = false;
    Wurzelzug_t* wurzelZuege = nullptr;
    int wurzelAnzahl = 0;

    // Guarded by `mutex`.
    SuchStapel_t satz{};             // shared copy of the node's record: picker, best move, counters, killers
    int alpha = 0;
    int obereGrenze = 0;             // alpha + 1: the moves of a split point get a null window
    int bester = 0;
    int grenze = 0;                  // bound of the node's result
    int selTiefe = 0;                // highest selective depth of the threads that left
    std::int64_t knoten = 0;         // nodes of the joined threads
    int wurzelNaechster = 0;         // root split point: the next index to hand out
    int wurzelFehlHoch = -1;         // root split point: the move that beat alpha, or -1
    bool wurzelZeitEnde = false;     // root split point: the soft time limit ended it
    Suche_t* threads[MaxSplitThreads] = {};  // 0 the master, 1..5 joined threads

    Splitpunkt_t() { sem_init(&semaphor, 0, 1); }
    ~Splitpunkt_t() { sem_destroy(&semaphor); }
    Splitpunkt_t(const Splitpunkt_t&) = delete;
    Splitpunkt_t& operator=(const Splitpunkt_t&) = delete;
};

// What a master hands to a new split point: the node's bounds and best score
// so far, and for a root split point the root list from its first open move.
struct Splitauftrag_t {
    int alpha = 0, beta = 0, aktAlpha = 0, obereGrenze = 0;
    int bester = 0, grenze = 0, tiefe = 0, pvAbstand = 0;
    Wurzelzug_t* wurzelZuege = nullptr;
    int wurzelAnzahl = 0, wurzelErster = 0;
};

// Counts of the parallel search since the manager was built (statistics).
struct SplitStatistik_t {
    std::int64_t geoeffnet = 0;   // split points opened
    std::int64_t beitritte = 0;   // joins, idle workers and helping masters
    std::int64_t hilfen = 0;      // joins by a master waiting for its own split point
    std::int64_t abbrueche = 0;   // split points that failed high
    std::int64_t wurzelGeoeffnet = 0;  // of those opened, at the root
    std::int64_t leerlaufUs = 0;  // time idle workers slept (between searches too), in microseconds
    std::int64_t warteUs = 0;     // time masters waited for their joined threads without helping
    std::int64_t leereWeckrufe = 0;  // wakes of idle workers that found no split point to join
    std::int64_t arbeiterKnoten = 0;  // nodes the workers searched
};

// Test hook: when set, a master calls it at its split point before it takes
// each move there. Set only while no search runs.
extern std::atomic<void (*)(Splitpunkt_t&, Suche_t&)> splitMasterHaken;

// The split-point manager. `mutex` guards the idle list and the statistics,
// and is held while a slot is chosen and taken and while a thread chooses a
// split point to join.
struct Splitverwaltung_t {
    std::mutex mutex;
    Splitpunkt_t punkte[SplitpunktAnzahl];
    Suche_t* wartende[MaxArbeiter + 1] = {};  // idle workers, sleeping on their work semaphores
    int wartendeAnzahl = 0;
    SplitStatistik_t statistik;
    // Set by the main searcher once its stop has reached every split point,
    // cleared when it starts its next search. While it is set an idle worker
    // sleeps at once instead of polling, so the threads that still have to
    // leave their split points get the processors.
    std::atomic<bool> haltend{false};

    // Takes a worker off the idle list (the main searcher destroying it).
    void entferneWartenden(Suche_t* arbeiter);
    // Under the lock: slots in use and idle workers, for tests and statistics.
    int belegteSlots();
    int wartend();
    SplitStatistik_t statistikLesen();
};
