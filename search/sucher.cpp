/*
 * Runs searches and other jobs one after another on the searcher's own thread. Callers queue a job
 * with copies of its input; the thread takes it under the mutex, publishes it as laufend_ and runs
 * it with the mutex released. Stop and ponder requests therefore have two targets: the flags of
 * jobs still queued, and the atomics stop_ and ponder_ for the running one. Callers wait for the
 * end on leer_, while a search holding back its best move waits on freigabe_.
 */
#include "search/sucher.h"

#include <algorithm>
#include <chrono>

#include "board/notation.h"
#include "search/schnittstelle/optionen.h"

// One queued job: a search with copies of what it reads, or other work.
struct Sucher_t::Auftrag_t {
    Aufgabe_t aufgabe;  // empty for a search
    Partie_t partie{};
    std::unique_ptr<Optionen_t> optionen;
    Suchgrenzen_t grenzen;
    Ausgabe_t* ausgabe = nullptr;
    Zug wurzelzuege[MaxZuege];
    int anzahl = 0;
    bool gegeben = false;
    // Flags of a queued search; changed by "stop" and "ponderhit" before it starts.
    bool ponder = false;
    bool unendlich = false;
    bool debug = false;
    bool gestoppt = false;
    bool fertig = false;  // the search only writes its best move still

    bool istSuche() const { return !aufgabe; }
    bool istOffen() const { return istSuche() && (ponder || unendlich); }
};

Sucher_t::Sucher_t() = default;

Sucher_t::~Sucher_t() {
    beendeThread();
}

void Sucher_t::starteThread() {
    thread_ = std::thread([this] { threadLauf(); });
}

void Sucher_t::beendeThread() {
    if (!thread_.joinable())
        return;
    stoppe();
    {
        // Set under the mutex, so the thread cannot test its wait condition, miss quit_ and then
        // sleep through the notification.
        std::lock_guard<std::mutex> sperre(mutex_);
        quit_.store(true, std::memory_order_relaxed);
    }
    arbeit_.notify_all();
    thread_.join();
}

// Points partie_ and optionen_ into the job, so the job must outlive the search. Taking stop_ from
// the job clears the stop of an earlier search, yet keeps one that arrived while this one was
// queued.
void Sucher_t::uebernimm(Auftrag_t& a) {
    partie_ = &a.partie;
    optionen_ = a.optionen.get();
    grenzenLauf_ = a.grenzen;
    grenzen_ = &grenzenLauf_;
    ausgabe_ = a.ausgabe;
    wurzelzugAnzahl_ = a.anzahl;
    std::copy(a.wurzelzuege, a.wurzelzuege + a.anzahl, wurzelzuege_);
    wurzelzuegeGegeben_ = a.gegeben;
    debug_ = a.debug;
    stop_.store(a.gestoppt, std::memory_order_relaxed);
    ponder_.store(a.ponder && !a.gestoppt, std::memory_order_relaxed);
    unendlich_.store(a.unendlich, std::memory_order_relaxed);
    vorSuche();
}

void Sucher_t::threadLauf() {
    std::unique_lock<std::mutex> sperre(mutex_);
    for (;;) {
        arbeit_.wait(sperre, [this] { return quit_.load(std::memory_order_relaxed) || !auftraege_.empty(); });
        if (auftraege_.empty())
            return;
        std::unique_ptr<Auftrag_t> a = std::move(auftraege_.front());
        auftraege_.pop_front();
        // Published in the same locked stretch that takes the job off the queue and loads its
        // flags, so a stop or ponderhit meets it either queued or running, not in between.
        laufend_ = a.get();
        if (a->istSuche())
            uebernimm(*a);
        else
            stop_.store(a->gestoppt, std::memory_order_relaxed);
        sperre.unlock();
        if (a->istSuche())
            denke();
        else
            a->aufgabe(stop_);
        sperre.lock();
        // Cleared under the lock before the job is destroyed, since other threads read
        // laufend_->fertig.
        laufend_ = nullptr;
        a.reset();
        leer_.notify_all();
    }
}

void Sucher_t::ponderhit() {
    ponder_.store(false, std::memory_order_relaxed);
}

void Sucher_t::starte(const Partie_t& partie, Optionen_t& optionen, int flags, const Suchgrenzen_t& grenzen,
                      Ausgabe_t& ausgabe, const Zug* wurzelzuege, int anzahl) {
    auto a = std::make_unique<Auftrag_t>();
    a->partie = partie;
    a->grenzen = grenzen;
    a->ausgabe = &ausgabe;
    if (wurzelzuege) {
        a->anzahl = std::clamp(anzahl, 0, MaxZuege);
        std::copy(wurzelzuege, wurzelzuege + a->anzahl, a->wurzelzuege);
        a->gegeben = true;
    } else {
        Knoteninfo_t k;
        berechneKnoteninfo(partie.stellung, k);
        a->anzahl = int(wurzelzugListe(partie.stellung, k, nullptr, 0, a->wurzelzuege, MaxZuege) - a->wurzelzuege);
    }
    a->ponder = flags & SucheFlagPonder;
    a->unendlich = flags & SucheFlagUnendlich;
    a->debug = flags & SucheFlagDebug;

    // Runs on the caller's thread past the queue and leaves laufend_ alone, so warteBisFertig does
    // not see this search.
    if (flags & SucheFlagSynchron) {
        // The caller's option set, so what the search writes back (the
        // expanded log name) stays.
        uebernimm(*a);
        optionen_ = &optionen;
        denke();
        return;
    }
    a->optionen = std::make_unique<Optionen_t>(optionen);
    {
        std::lock_guard<std::mutex> sperre(mutex_);
        auftraege_.push_back(std::move(a));
    }
    arbeit_.notify_one();
}

void Sucher_t::fuehreAus(Aufgabe_t aufgabe) {
    auto a = std::make_unique<Auftrag_t>();
    a->aufgabe = std::move(aufgabe);
    {
        std::lock_guard<std::mutex> sperre(mutex_);
        auftraege_.push_back(std::move(a));
    }
    arbeit_.notify_one();
}

// A search whose best move is already released counts as ending: callers wait it out instead of
// taking it for busy. One that is still searching is not waited for.
void Sucher_t::warteAufAuslaufende(std::unique_lock<std::mutex>& sperre) {
    leer_.wait(sperre, [this] { return !laufend_ || !laufend_->fertig; });
}

void Sucher_t::richteTabelleEin(std::size_t bytes, bool leeren) {
    {
        std::unique_lock<std::mutex> sperre(mutex_);
        warteAufAuslaufende(sperre);
        if (!istLeer() || eigeneArbeit_) {
            auto a = std::make_unique<Auftrag_t>();
            a->aufgabe = [this, bytes, leeren](const std::atomic<bool>&) { tabelleArbeit(bytes, leeren); };
            auftraege_.push_back(std::move(a));
            arbeit_.notify_one();
            return;
        }
        // Stands in for laufend_ while the lock is off, so stoppe, warteBisFertig and beschaeftigt
        // count the table work on this thread as busy.
        eigeneArbeit_ = true;
    }
    tabelleArbeit(bytes, leeren);
    std::lock_guard<std::mutex> sperre(mutex_);
    eigeneArbeit_ = false;
    leer_.notify_all();
}

// Queued searches are not dropped: each still runs, with stop_ set from its start. Returns once
// the queue and any table work on a caller's thread are done.
void Sucher_t::stoppe() {
    std::unique_lock<std::mutex> sperre(mutex_);
    for (auto& a : auftraege_) {
        a->gestoppt = true;
        a->ponder = false;
    }
    stop_.store(true, std::memory_order_relaxed);
    ponder_.store(false, std::memory_order_relaxed);
    freigabe_.notify_all();
    leer_.wait(sperre, [this] { return istLeer() && !eigeneArbeit_; });
}

// Ends just the pondering or infinite searches; the rest go on under their limits. Unlike stoppe
// it does not wait.
void Sucher_t::stoppeOffene() {
    std::lock_guard<std::mutex> sperre(mutex_);
    for (auto& a : auftraege_)
        if (a->istOffen()) {
            a->gestoppt = true;
            a->ponder = false;
        }
    if (laufend_ && laufend_->istSuche() &&
        (ponder_.load(std::memory_order_relaxed) || unendlich_.load(std::memory_order_relaxed))) {
        stop_.store(true, std::memory_order_relaxed);
        ponder_.store(false, std::memory_order_relaxed);
        freigabe_.notify_all();
    }
}

void Sucher_t::meldePonderhit() {
    std::lock_guard<std::mutex> sperre(mutex_);
    for (auto& a : auftraege_)
        a->ponder = false;
    if (laufend_ && laufend_->istSuche() && ponder_.load(std::memory_order_relaxed)) {
        // Called with mutex_ held, so an override must not lock it again.
        ponderhit();
        freigabe_.notify_all();
    }
}

void Sucher_t::warteBisFertig() {
    std::unique_lock<std::mutex> sperre(mutex_);
    leer_.wait(sperre, [this] { return istLeer() && !eigeneArbeit_; });
}

bool Sucher_t::beschaeftigt() {
    std::unique_lock<std::mutex> sperre(mutex_);
    warteAufAuslaufende(sperre);
    return !istLeer() || eigeneArbeit_;
}

// True when jobs are running or queued and none is a search; idle gives false, and so does table
// work on a caller's thread alone.
bool Sucher_t::nurAndereArbeit() {
    std::unique_lock<std::mutex> sperre(mutex_);
    warteAufAuslaufende(sperre);
    if (laufend_ && laufend_->istSuche())
        return false;
    if (std::any_of(auftraege_.begin(), auftraege_.end(), [](const auto& a) { return a->istSuche(); }))
        return false;
    return laufend_ || !auftraege_.empty();
}

void Sucher_t::warteBisPonderEnde() {
    // The predicate is read under the lock that every writer of a release
    // holds, so no wake-up is lost; the timeout covers a stop set by the
    // search itself.
    std::unique_lock<std::mutex> sperre(mutex_);
    // stop_ alone does not end the ponder wait, so whoever stops must clear ponder_ too, as stoppe
    // does; an infinite search is released by stop_.
    while (ponder_.load(std::memory_order_relaxed) ||
           (unendlich_.load(std::memory_order_relaxed) && !stop_.load(std::memory_order_relaxed)))
        freigabe_.wait_for(sperre, std::chrono::milliseconds(20));
    if (laufend_)
        laufend_->fertig = true;
}
