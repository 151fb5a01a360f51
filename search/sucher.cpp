#include "search/sucher.h"

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "board/notation.h"

namespace {

// A signal may interrupt the wait; only a real post counts.
void warte(sem_t& s) {
    while (sem_wait(&s) != 0 && errno == EINTR) {
    }
}

}  // namespace

Sucher_t::Sucher_t() {
    sem_init(&start_, 0, 0);
    sem_init(&angenommen_, 0, 0);
    sem_init(&fertig_, 0, 1);
}

Sucher_t::~Sucher_t() {
    beendeThread();
    sem_destroy(&start_);
    sem_destroy(&angenommen_);
    sem_destroy(&fertig_);
}

void Sucher_t::starteThread() {
    thread_ = std::thread([this] { threadLauf(); });
}

void Sucher_t::beendeThread() {
    if (!thread_.joinable())
        return;
    stoppe();
    quit_.store(true, std::memory_order_relaxed);
    sem_post(&start_);
    thread_.join();
}

void Sucher_t::threadLauf() {
    do {
        warte(start_);
        sem_post(&angenommen_);
        if (quit_.load(std::memory_order_relaxed))
            return;
        denke();
        sem_post(&fertig_);
    } while (!quit_.load(std::memory_order_relaxed));
}

void Sucher_t::ponderhit() {
    ponder_.store(false, std::memory_order_relaxed);
}

void Sucher_t::starte(const Partie_t& partie, Optionen_t& optionen, int flags, Suchgrenzen_t& grenzen,
                      Ausgabe_t& ausgabe, const Zug* wurzelzuege, int anzahl) {
    const bool synchron = flags & SucheFlagSynchron;
    if (!synchron)
        warte(fertig_);
    partie_ = &partie;
    optionen_ = &optionen;
    grenzen_ = &grenzen;
    ausgabe_ = &ausgabe;
    if (wurzelzuege) {
        wurzelzugAnzahl_ = std::clamp(anzahl, 0, MaxZuege);
        std::copy(wurzelzuege, wurzelzuege + wurzelzugAnzahl_, wurzelzuege_);
        wurzelzuegeGegeben_ = true;
    } else {
        Knoteninfo_t k;
        berechneKnoteninfo(partie.stellung, k);
        wurzelzugAnzahl_ = int(wurzelzugListe(partie.stellung, k, nullptr, 0, wurzelzuege_, MaxZuege) - wurzelzuege_);
        wurzelzuegeGegeben_ = false;
    }
    stop_.store(false, std::memory_order_relaxed);
    ponder_.store(flags & SucheFlagPonder, std::memory_order_relaxed);
    debug_ = flags & SucheFlagDebug;
    if (synchron) {
        denke();
        return;
    }
    sem_post(&start_);
    warte(angenommen_);
}

void Sucher_t::stoppe() {
    stop_.store(true, std::memory_order_relaxed);
    ponder_.store(false, std::memory_order_relaxed);
    warteBisFertig();
}

void Sucher_t::warteBisFertig() {
    warte(fertig_);
    sem_post(&fertig_);
}

void Sucher_t::warteBisPonderEnde() const {
    while (ponder_.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
