// The parallel search: opening split points, joining them, the split search
// that master and joined threads run side by side, the workers' thread body
// and the worker list of the main searcher.
#include "search/splitpunkt.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <iterator>
#include <ctime>

#include <sched.h>

#include "board/angriffe.h"
#include "board/bits.h"
#include "search/schnittstelle/grenzen.h"

namespace {

// How an idle worker rates an open split point: priority * A[threads] *
// B[moves handed out - threads].
constexpr int GewichtThreads[9] = {1, 20, 13, 8, 6, 4, 3, 2, 1};
constexpr int GewichtAusgegeben[15] = {1, 1, 2, 7, 12, 16, 19, 21, 23, 25, 27, 29, 31, 32, 33};

constexpr int MaxWeckruf = 6;                    // idle workers woken per split point opened
// Above every node split point's: a root move's tree is the largest piece of
// work the search has to give away.
constexpr int WurzelPrioritaet = 40;
// A waiting master looks for work, and the main searcher at its limits and
// "stop", this often.
constexpr std::int64_t WartePruefIntervallUs = 500;

void warte(sem_t& s) {
    while (sem_wait(&s) != 0 && errno == EINTR) {
    }
}

std::int64_t mikrosekunden() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// An idle worker polls its semaphore this long before it sleeps on it. Work
// comes every few hundred microseconds, and waking a sleeping thread costs
// far more, above all on a virtual machine whose idle processor halts.
constexpr std::int64_t SpinUs = 3000;

// Polls the semaphore for up to `us` microseconds; true when it was taken.
bool spinne(sem_t& s, std::int64_t us) {
    const std::int64_t ende = mikrosekunden() + us;
    for (int i = 1;; ++i) {
        if (sem_trywait(&s) == 0)
            return true;
        if ((i & 63) == 0) {
            if (mikrosekunden() >= ende)
                return false;
            // Gives the processor to a searching thread when there are
            // more threads than processors.
            sched_yield();
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

// Sleeps on the semaphore for up to `us` microseconds; true when it was taken.
// (The system clock's timeout: a jump of the system time can only stretch a
// wait that the semaphore's post ends anyway.)
bool warteHoechstens(sem_t& s, std::int64_t us) {
    timespec bis;
    clock_gettime(CLOCK_REALTIME, &bis);
    const std::int64_t ns = std::int64_t(bis.tv_nsec) + us * 1000;
    bis.tv_sec += ns / 1000000000;
    bis.tv_nsec = ns % 1000000000;
    for (;;) {
        if (sem_timedwait(&s, &bis) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// `sp` lies below `oben`: `oben` is on its parent chain.
bool liegtUnter(const Splitpunkt_t* sp, const Splitpunkt_t* oben) {
    for (const Splitpunkt_t* p = sp->eltern; p; p = p->eltern)
        if (p == oben)
            return true;
    return false;
}

int prioritaet(const Splitpunkt_t* eltern, int pvAbstand) {
    static constexpr int Tabelle[3][3] = {{20, 5, 35}, {12, 3, 21}, {8, 2, 14}};
    const int ebene = !eltern ? 0 : !eltern->eltern ? 1 : 2;
    const int art = pvAbstand == 0 ? 0 : (pvAbstand & 1) ? 1 : 2;
    return Tabelle[ebene][art];
}

}  // namespace

std::atomic<void (*)(Splitpunkt_t&, Suche_t&)> splitMasterHaken{nullptr};

void Splitverwaltung_t::entferneWartenden(Suche_t* arbeiter) {
    std::lock_guard<std::mutex> lock(mutex);
    int j = 0;
    for (int i = 0; i < wartendeAnzahl; ++i)
        if (wartende[i] != arbeiter)
            wartende[j++] = wartende[i];
    wartendeAnzahl = j;
}

int Splitverwaltung_t::belegteSlots() {
    std::lock_guard<std::mutex> lock(mutex);
    int n = 0;
    for (const Splitpunkt_t& sp : punkte)
        n += !sp.frei.load(std::memory_order_relaxed);
    return n;
}

int Splitverwaltung_t::wartend() {
    std::lock_guard<std::mutex> lock(mutex);
    return wartendeAnzahl;
}

SplitStatistik_t Splitverwaltung_t::statistikLesen() {
    std::lock_guard<std::mutex> lock(mutex);
    return statistik;
}

const Splitpunkt_t* Suche_t::splitEltern(const Splitpunkt_t* sp) { return sp->eltern; }

bool Suche_t::splitAbgebrochen(const Splitpunkt_t* sp) { return sp->abgebrochen.load(std::memory_order_relaxed); }

// Workers ---------------------------------------------------------------

void Suche_t::passeArbeiterAn(int anzahl) {
    anzahl = std::clamp(anzahl, 0, MaxArbeiter);
    while (arbeiterAnzahl_ < anzahl) {
        auto neu = std::make_unique<Suche_t>(*this);
        std::lock_guard<std::mutex> lock(arbeiterMutex_);
        arbeiter_[arbeiterAnzahl_++] = std::move(neu);
    }
    while (arbeiterAnzahl_ > anzahl) {
        std::unique_ptr<Suche_t> alt;
        {
            std::lock_guard<std::mutex> lock(arbeiterMutex_);
            alt = std::move(arbeiter_[--arbeiterAnzahl_]);
        }
        // Joined first, without the manager's lock (the worker may need it
        // to finish choosing), then taken off the idle list, so it can
        // neither append itself again nor be posted once freed.
        alt->beendeArbeiter();
        verwaltung_->entferneWartenden(alt.get());
    }
}

void Suche_t::beendeArbeiter() {
    if (!thread_.joinable())
        return;
    quit_.store(true, std::memory_order_relaxed);
    sem_post(&arbeit_);
    thread_.join();
}

void Suche_t::arbeiterLauf() {
    Splitverwaltung_t& v = *verwaltung_;
    bool geweckt = false;
    std::int64_t schlafUs = 0, knoten = 0;
    for (;;) {
        // Quit first after every wake: a worker woken only to end must not
        // go back to the idle list.
        if (quit_.load(std::memory_order_relaxed))
            return;
        Splitpunkt_t* sp;
        {
            std::unique_lock<std::mutex> lock(v.mutex);
            sp = waehleArbeit();
            if (sp && !trittBei(sp, 0))
                sp = nullptr;
            v.statistik.leerlaufUs += schlafUs;
            v.statistik.arbeiterKnoten += knoten;
            knoten = 0;
            v.statistik.leereWeckrufe += geweckt && !sp;
            geweckt = false;
            schlafUs = 0;
            if (!sp) {
                v.wartende[v.wartendeAnzahl++] = this;
                lock.unlock();
                const std::int64_t anfang = mikrosekunden();
                if (v.haltend.load(std::memory_order_relaxed) || !spinne(arbeit_, SpinUs))
                    warte(arbeit_);
                schlafUs = mikrosekunden() - anfang;
                geweckt = true;
                continue;
            }
        }
        const std::int64_t vorher = eigeneKnoten();
        arbeiteAn(sp, 0);
        knoten = eigeneKnoten() - vorher;
        aktSplit_ = nullptr;
        pfadBasis_ = stapel_;
    }
}

// Under the manager's lock: the open split point an idle worker rates best.
Splitpunkt_t* Suche_t::waehleArbeit() {
    Splitpunkt_t* bester = nullptr;
    long besterWert = 0;
    for (Splitpunkt_t& sp : verwaltung_->punkte) {
        const int t = sp.threadzahl.load(std::memory_order_relaxed);
        if (sp.frei.load(std::memory_order_relaxed) || !sp.offen.load(std::memory_order_relaxed) ||
            sp.abgebrochen.load(std::memory_order_relaxed) || t < 1 || t >= MaxSplitThreads)
            continue;
        const int d = sp.ausgegeben.load(std::memory_order_relaxed) - t;
        const long wert = long(sp.prioritaet.load(std::memory_order_relaxed)) * GewichtThreads[std::min(t, 8)] *
                          GewichtAusgegeben[d < 0 ? 14 : std::min(d, 14)];
        if (wert > besterWert) {
            besterWert = wert;
            bester = &sp;
        }
    }
    return bester;
}

// Under the manager's lock: a split point for a master that waits for its
// own. Only one below its own: its joined threads work there, so helping
// them brings its own split point to an end. Anywhere else the thread could
// join a split point it already works at further up its stack (the root
// one included, where only the main searcher's own turn tests the soft
// limit). One its joined threads opened directly below comes first. The
// parent chains do not change while the manager's lock is held: slots are
// taken and freed under it, and a parent outlives its children.
Splitpunkt_t* Suche_t::waehleHilfe(const Splitpunkt_t* eigener) {
    Splitpunkt_t* bester = nullptr;
    long besterWert = -1;
    for (Splitpunkt_t& sp : verwaltung_->punkte) {
        const int t = sp.threadzahl.load(std::memory_order_relaxed);
        if (&sp == eigener || sp.frei.load(std::memory_order_relaxed) || !sp.offen.load(std::memory_order_relaxed) ||
            sp.abgebrochen.load(std::memory_order_relaxed) || t < 1 || t >= MaxSplitThreads)
            continue;
        if (sp.eltern == eigener)
            return &sp;
        if (!liegtUnter(&sp, eigener))
            continue;
        const int wenige = sp.ausgegeben.load(std::memory_order_relaxed) <= 3 ? 1 : 0;
        const long wert =
            std::min(999999L, 1000000L - long(sp.tiefe.load(std::memory_order_relaxed)) * (t + 3 + wenige));
        if (wert > besterWert) {
            besterWert = wert;
            bester = &sp;
        }
    }
    return bester;
}

// Under the manager's lock: takes a joiner slot at `sp` and copies the
// node's record into this thread's record `basis` + path length.
bool Suche_t::trittBei(Splitpunkt_t* sp, int basis) {
    {
        std::lock_guard<std::mutex> lock(sp->mutex);
        if (sp->threadzahl.load(std::memory_order_relaxed) <= 0 || !sp->offen.load(std::memory_order_relaxed) ||
            sp->abgebrochen.load(std::memory_order_relaxed))
            return false;
        bool obenAbgebrochen = false;
        for (const Splitpunkt_t* p = sp->eltern; p && !obenAbgebrochen; p = p->eltern)
            obenAbgebrochen = p->abgebrochen.load(std::memory_order_relaxed);
        const bool leer = sp->wurzel ? sp->wurzelNaechster >= sp->wurzelAnzahl : sp->satz.cursor >= sp->satz.ende;
        if (obenAbgebrochen || leer) {
            sp->offen.store(false, std::memory_order_relaxed);
            return false;
        }
        // A thread helps only below its own split point, so it never
        // works twice at one.
        assert(std::find(std::begin(sp->threads), std::end(sp->threads), this) == std::end(sp->threads));
        int platz = 1;
        while (platz < MaxSplitThreads && sp->threads[platz])
            ++platz;
        if (platz == MaxSplitThreads)
            return false;
        sp->threads[platz] = this;
        sp->threadzahl.store(sp->threadzahl.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        stapel_[basis + sp->pfadLaenge] = sp->satz;
    }
    ++verwaltung_->statistik.beitritte;
    return true;
}

// After `trittBei`: the game record and the path up to the split node, so
// that repetition tests see the whole line, then the split search. The
// master's path records do not change while a joined thread is counted.
void Suche_t::arbeiteAn(Splitpunkt_t* sp, int basis) {
    spiel_ = sp->partie;
    letzterNullPly_ = sp->letzterNullPly;
    std::copy(sp->pfadAnfang, sp->pfadAnfang + sp->pfadLaenge, &stapel_[basis]);
    SuchStapel_t* st = &stapel_[basis + sp->pfadLaenge];
    for (int i = 0; i < 3; ++i) {
        st[i + 1].killer1 = sp->killer[i][0];
        st[i + 1].killer2 = sp->killer[i][1];
    }
    aktSplit_ = sp;
    pfadBasis_ = &stapel_[basis];
    if (sp->wurzel)
        wurzelSplitSuche(sp, st, false);
    else
        splitSuche(sp, st, false);
}

// Master ----------------------------------------------------------------

bool Suche_t::teile(SuchStapel_t* st, int alpha, int beta, int aktAlpha, int obereGrenze, int& bester, int& grenze,
                    int tiefe, int pvAbstand) {
    // 1.
    if (stop_.load(std::memory_order_relaxed) || (!istArbeiter_ && arbeiterAnzahl_ == 0))
        return false;
    // The rest of the list is scored now, as the picker would do next, so
    // that the other threads only walk it.
    if (st->stufe == 1) {
        bewerteZuege(st);
        st->stufe = 2;
    }
    if (st->cursor >= st->ende)
        return false;
    Splitauftrag_t auftrag;
    auftrag.alpha = alpha;
    auftrag.beta = beta;
    auftrag.aktAlpha = aktAlpha;
    auftrag.obereGrenze = obereGrenze;
    auftrag.bester = bester;
    auftrag.grenze = grenze;
    auftrag.tiefe = tiefe;
    auftrag.pvAbstand = pvAbstand;
    Splitpunkt_t* const sp = oeffne(st, auftrag);
    if (!sp)
        return false;

    // 5. The master searches the split point itself.
    Splitpunkt_t* const altSplit = aktSplit_;
    SuchStapel_t* const altBasis = pfadBasis_;
    aktSplit_ = sp;
    splitSuche(sp, st, true);
    std::int64_t warteUs = 0;
    const bool geholfen = warteAufGeteilte(sp, st, warteUs);

    // 8. Results into the node's record.
    if (geholfen) {
        for (int i = 0; i < 3; ++i) {
            st[i + 1].killer1 = sp->killer[i][0];
            st[i + 1].killer2 = sp->killer[i][1];
        }
    }
    bool fehlHoch;
    {
        std::lock_guard<std::mutex> spLock(sp->mutex);
        st->besterZug = sp->satz.besterZug;
        st->killer1 = sp->satz.killer1;
        st->killer2 = sp->satz.killer2;
        st->zuegeGesucht = sp->satz.zuegeGesucht;
        st->schlagzuegeGesucht = sp->satz.schlagzuegeGesucht;
        st->cursor = sp->satz.cursor;
        bester = sp->bester;
        grenze = sp->grenze;
        selTiefe_ = std::max(selTiefe_, sp->selTiefe);
        fehlHoch = sp->grenze == HashUnten || sp->grenze == HashNichtSpeichern;
    }
    aktSplit_ = altSplit;
    pfadBasis_ = altBasis;
    gibFrei(sp, fehlHoch, warteUs);
    return true;
}

int Suche_t::teileWurzel(SuchStapel_t* st, int erster, int alpha, int tiefe) {
    if (stop_.load(std::memory_order_relaxed) || arbeiterAnzahl_ == 0)
        return WurzelNichtGeteilt;
    int offen = 0;
    for (int j = erster; j < int(wurzel_.size()); ++j)
        offen += wurzel_[std::size_t(j)].tiefe != tiefe;
    if (offen < 2)
        return WurzelNichtGeteilt;
    Splitauftrag_t auftrag;
    auftrag.alpha = auftrag.aktAlpha = auftrag.bester = alpha;
    auftrag.beta = auftrag.obereGrenze = alpha + 1;
    auftrag.grenze = HashExakt;
    auftrag.tiefe = tiefe;
    auftrag.pvAbstand = 1;
    auftrag.wurzelZuege = wurzel_.data();
    auftrag.wurzelAnzahl = int(wurzel_.size());
    auftrag.wurzelErster = erster;
    Splitpunkt_t* const sp = oeffne(st, auftrag);
    if (!sp)
        return WurzelNichtGeteilt;

    aktSplit_ = sp;
    wurzelSplitSuche(sp, st, true);
    std::int64_t warteUs = 0;
    warteAufGeteilte(sp, st, warteUs);
    aktSplit_ = nullptr;
    int ergebnis;
    {
        std::lock_guard<std::mutex> spLock(sp->mutex);
        selTiefe_ = std::max(selTiefe_, sp->selTiefe);
        ergebnis = sp->wurzelZeitEnde ? WurzelZeitEnde : sp->wurzelFehlHoch >= 0 ? sp->wurzelFehlHoch : WurzelFertig;
    }
    gibFrei(sp, ergebnis >= 0, warteUs);
    return ergebnis;
}

// Steps 2-4: a slot chosen, taken and filled, and idle workers woken; none
// when the slot choice refuses.
Splitpunkt_t* Suche_t::oeffne(SuchStapel_t* st, const Splitauftrag_t& a) {
    Splitverwaltung_t& v = *verwaltung_;
    // Under the manager's lock, so two masters never take the same slot.
    std::lock_guard<std::mutex> lock(v.mutex);
    Splitpunkt_t* sp = nullptr;
    int flacher = 0, tiefer = 0, freie = 0;
    Splitpunkt_t* ersterFreier = nullptr;
    for (Splitpunkt_t& p : v.punkte) {
        if (p.frei.load(std::memory_order_relaxed)) {
            if (flacher > 4 || v.wartendeAnzahl > 0) {
                sp = &p;
                break;
            }
            if (!ersterFreier)
                ersterFreier = &p;
            if (++freie > 14 && flacher > 0) {
                sp = &p;
                break;
            }
        } else if (p.offen.load(std::memory_order_relaxed) && !p.abgebrochen.load(std::memory_order_relaxed) &&
                   p.threadzahl.load(std::memory_order_relaxed) < MaxSplitThreads) {
            const int d = p.tiefe.load(std::memory_order_relaxed);
            flacher += (d < a.tiefe) + (d < a.tiefe - 4);
            tiefer += (d > a.tiefe) + (d > a.tiefe + 4);
        }
    }
    if (!sp) {
        if (!ersterFreier)
            return nullptr;
        if (flacher <= 4 && tiefer > 1 && (tiefer > 3 || freie < 5) && (tiefer >= flacher || freie <= 9))
            return nullptr;
        sp = ersterFreier;
    }
    sp->threadzahl.store(0, std::memory_order_relaxed);
    sp->frei.store(false, std::memory_order_relaxed);
    sp->prioritaet.store(1, std::memory_order_relaxed);
    sp->offen.store(false, std::memory_order_relaxed);
    sp->abgebrochen.store(false, std::memory_order_relaxed);
    {
        std::lock_guard<std::mutex> spLock(sp->mutex);
        // A free slot's semaphore is 1: this never blocks.
        warte(sp->semaphor);
        sp->threadzahl.store(1, std::memory_order_relaxed);
        sp->ausgegeben.store(a.wurzelZuege ? a.wurzelErster : st->zuegeGesucht, std::memory_order_relaxed);
        sp->tiefe.store(a.tiefe, std::memory_order_relaxed);
        for (int i = 0; i < 3; ++i) {
            sp->killer[i][0] = st[i + 1].killer1;
            sp->killer[i][1] = st[i + 1].killer2;
        }
        sp->partie = spiel_;
        sp->satz = *st;
        sp->masterSatz = st;
        sp->pfadAnfang = pfadBasis_;
        sp->pfadLaenge = int(st - pfadBasis_);
        sp->alphaAnfang = a.alpha;
        sp->beta = a.beta;
        sp->alpha = a.aktAlpha;
        sp->obereGrenze = a.obereGrenze;
        sp->bester = a.bester;
        sp->grenze = a.grenze;
        sp->selTiefe = 0;
        sp->letzterNullPly = letzterNullPly_;
        sp->pvAbstand = a.pvAbstand;
        sp->eltern = aktSplit_;
        sp->wurzel = a.wurzelZuege != nullptr;
        sp->wurzelZuege = a.wurzelZuege;
        sp->wurzelAnzahl = a.wurzelAnzahl;
        sp->wurzelNaechster = a.wurzelErster;
        sp->wurzelFehlHoch = -1;
        sp->wurzelZeitEnde = false;
        sp->threads[0] = this;
        for (int i = 1; i < MaxSplitThreads; ++i)
            sp->threads[i] = nullptr;
        sp->prioritaet.store(sp->wurzel ? WurzelPrioritaet : prioritaet(aktSplit_, a.pvAbstand),
                             std::memory_order_relaxed);
        sp->offen.store(true, std::memory_order_relaxed);
    }
    for (int i = 0; i < MaxWeckruf && v.wartendeAnzahl > 0; ++i)
        sem_post(&v.wartende[--v.wartendeAnzahl]->arbeit_);
    ++v.statistik.geoeffnet;
    v.statistik.wurzelGeoeffnet += sp->wurzel;
    return sp;
}

// Steps 6 and 7: until every joined thread has left, help below the split
// point while the stack has room above the split node's record, else wait.
// The wait never blocks for long: the main searcher keeps testing its hard
// limit (only its own nodes test it) and "stop", and aborts every split
// point on either; at the root the soft limit aborts this one. True when it
// helped.
bool Suche_t::warteAufGeteilte(Splitpunkt_t* sp, SuchStapel_t* st, std::int64_t& warteUs) {
    Splitverwaltung_t& v = *verwaltung_;
    SuchStapel_t* const basis = pfadBasis_;
    const int hilfsBasis = int(st - stapel_) + 1;
    bool geholfen = false;
    for (;;) {
        if (wurzelBester_.load(std::memory_order_relaxed) && !ponder_.load(std::memory_order_relaxed) &&
            grenzen_->harteGrenzeErreicht(knotenGesamt()))
            stop_.store(true, std::memory_order_relaxed);
        const bool stop = stop_.load(std::memory_order_relaxed);
        if (stop)
            brichAlleAb();
        else if (!sp->abgebrochen.load(std::memory_order_relaxed))
            wurzelZeitVorbei(sp);
        if (!stop && hilfsBasis < HilfeGrenzeSatz && sp->threadzahl.load(std::memory_order_relaxed) > 0) {
            Splitpunkt_t* hilfe = nullptr;
            {
                std::lock_guard<std::mutex> lock(v.mutex);
                hilfe = waehleHilfe(sp);
                if (hilfe && trittBei(hilfe, hilfsBasis))
                    ++v.statistik.hilfen;
                else
                    hilfe = nullptr;
            }
            if (hilfe) {
                const Partie_t gerettet = spiel_;
                const int nullPly = letzterNullPly_;
                arbeiteAn(hilfe, hilfsBasis);
                spiel_ = gerettet;
                letzterNullPly_ = nullPly;
                aktSplit_ = sp;
                pfadBasis_ = basis;
                geholfen = true;
                continue;
            }
        }
        // Once stopped, nothing is left to test but the semaphore: sleep on
        // it, and leave the processor to the threads that must still leave.
        const std::int64_t anfang = mikrosekunden();
        const bool frei = stop ? warteHoechstens(sp->semaphor, WartePruefIntervallUs)
                               : spinne(sp->semaphor, WartePruefIntervallUs);
        warteUs += mikrosekunden() - anfang;
        if (frei)
            break;
    }
    // The slot's semaphore goes back to 1 for its next master.
    sem_post(&sp->semaphor);
    return geholfen;
}

namespace {

void brichSplitpunkteAb(Splitverwaltung_t& v) {
    v.haltend.store(true, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(v.mutex);
    for (Splitpunkt_t& sp : v.punkte) {
        if (sp.frei.load(std::memory_order_relaxed) || sp.abgebrochen.load(std::memory_order_relaxed))
            continue;
        std::lock_guard<std::mutex> spLock(sp.mutex);
        sp.abgebrochen.store(true, std::memory_order_relaxed);
        sp.offen.store(false, std::memory_order_relaxed);
    }
}

}  // namespace

void Suche_t::brichAlleAb() {
    // Once is enough: a split point opened afterwards hangs below an
    // aborted one (the main searcher opens none once stopped).
    if (istArbeiter_ || arbeiterAnzahl_ == 0 || alleAbgebrochen_)
        return;
    alleAbgebrochen_ = true;
    brichSplitpunkteAb(*verwaltung_);
    // Counted once every flag is set: while this thread waits for the
    // locks, the others search on.
    knotenBeimAbbruch_ = knotenGesamt();
}

bool Suche_t::arbeiterZeitEnde() {
    const Suchgrenzen_t& g = *haupt_->grenzen_;
    if (g.knotenModus || !haupt_->wurzelBester_.load(std::memory_order_relaxed) ||
        haupt_->ponder_.load(std::memory_order_relaxed) || g.vergangen(0) < g.harteGrenze)
        return false;
    haupt_->stop_.store(true, std::memory_order_relaxed);
    brichSplitpunkteAb(*verwaltung_);
    return true;
}

void Suche_t::gibFrei(Splitpunkt_t* sp, bool fehlHoch, std::int64_t warteUs) {
    Splitverwaltung_t& v = *verwaltung_;
    std::lock_guard<std::mutex> lock(v.mutex);
    v.statistik.abbrueche += fehlHoch;
    v.statistik.warteUs += warteUs;
    sp->offen.store(false, std::memory_order_relaxed);
    sp->frei.store(true, std::memory_order_relaxed);
}

// Split search ----------------------------------------------------------

// Master and joined threads alike, each on its own position and its own copy
// of the node's record `st` (the master on its real one). Split nodes are
// never in check, so only the rules for a node not in check apply.
void Suche_t::splitSuche(Splitpunkt_t* sp, SuchStapel_t* st, bool master) {
    Stellung_t& s = spiel_.stellung;
    const Knoteninfo_t& k = (st - 1)->knoten;
    const int beta = sp->beta;
    // Split points open only out of check.
    const Knotenlage_t lage = knotenlage(st, sp->tiefe.load(std::memory_order_relaxed), sp->pvAbstand, false);
    const int selVorher = selTiefe_;
    selTiefe_ = 0;

    for (;;) {
        if (master)
            if (auto haken = splitMasterHaken.load(std::memory_order_relaxed))
                haken(*sp, *this);
        if (stop_.load(std::memory_order_relaxed))
            break;
        if (abgebrochen()) {
            // Passed down from a split point above: nobody joins here any more.
            std::lock_guard<std::mutex> lock(sp->mutex);
            sp->offen.store(false, std::memory_order_relaxed);
            break;
        }
        Zug z = 0;
        int zuege, schlaege, alpha, obere;
        Zug killer1, killer2;
        {
            std::lock_guard<std::mutex> lock(sp->mutex);
            if (sp->abgebrochen.load(std::memory_order_relaxed))
                break;
            while ((z = naechsterZug(&sp->satz)) != 0 && !macheZug(s, k, st->knoten, z, st->rueck)) {
            }
            if (!z) {
                sp->offen.store(false, std::memory_order_relaxed);
                break;
            }
            zuege = ++sp->satz.zuegeGesucht;
            if (st->rueck.opferTyp)
                ++sp->satz.schlagzuegeGesucht;
            schlaege = sp->satz.schlagzuegeGesucht;
            sp->ausgegeben.store(sp->ausgegeben.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            alpha = sp->alpha;
            obere = sp->obereGrenze;
            killer1 = sp->satz.killer1;
            killer2 = sp->satz.killer2;
        }
        st->aktuellerZug = z;
        zaehleKnoten();
        const std::int64_t knotenVorher = eigeneKnoten();

        // A move pruned here is left out as in the node search; the node's
        // result then stays the best score of the moves searched.
        const Zugplan_t plan = planeZug(lage, st, z, zuege, schlaege, killer1, killer2, alpha, obere);
        if (plan.beschnitten || plan.uebersprungen) {
            nimmZurueck(st->rueck);
            continue;
        }
        const int v = sucheZug(st, lage, plan, alpha, obere, beta);
        if (stop_.load(std::memory_order_relaxed) || abgebrochen())
            break;

        std::lock_guard<std::mutex> lock(sp->mutex);
        if (sp->abgebrochen.load(std::memory_order_relaxed) || v <= sp->bester)
            continue;
        sp->bester = v;
        sp->satz.besterZug = z;
        if (v <= sp->alpha)
            continue;
        if (v >= beta) {
            sp->grenze = schnitt(sp->satz, lage, z, v, knotenVorher);
            sp->abgebrochen.store(true, std::memory_order_relaxed);
            sp->offen.store(false, std::memory_order_relaxed);
        } else {
            sp->grenze = HashExakt;
            sp->alpha = v;
            sp->obereGrenze = v + 1;
        }
    }

    verlasse(sp, selVorher);
}

void Suche_t::wurzelSplitSuche(Splitpunkt_t* sp, SuchStapel_t* st, bool master) {
    Stellung_t& s = spiel_.stellung;
    const Knoteninfo_t& k = (st - 1)->knoten;
    const int tiefe = sp->tiefe.load(std::memory_order_relaxed);
    const bool imSchachWurzel = imSchach(s, k);
    const int selVorher = selTiefe_;
    selTiefe_ = 0;
    for (;;) {
        if (master)
            if (auto haken = splitMasterHaken.load(std::memory_order_relaxed))
                haken(*sp, *this);
        if (stop_.load(std::memory_order_relaxed) || abgebrochen())
            break;
        // The main searcher tests the soft limit before each move it takes.
        if (master && wurzelZeitVorbei(sp))
            break;
        int nummer, alpha;
        Zug z;
        {
            std::lock_guard<std::mutex> lock(sp->mutex);
            if (sp->abgebrochen.load(std::memory_order_relaxed))
                break;
            nummer = sp->wurzelNaechster;
            while (nummer < sp->wurzelAnzahl && sp->wurzelZuege[nummer].tiefe == tiefe)
                ++nummer;
            if (nummer >= sp->wurzelAnzahl) {
                sp->wurzelNaechster = nummer;
                sp->offen.store(false, std::memory_order_relaxed);
                break;
            }
            sp->wurzelNaechster = nummer + 1;
            sp->ausgegeben.store(sp->ausgegeben.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            z = sp->wurzelZuege[nummer].zug;
            alpha = sp->alpha;
        }
        if (master)
            zeigeWurzelzug(z, nummer + 1);
        if (!macheZug(s, k, st->knoten, z, st->rueck))
            continue;
        st->aktuellerZug = z;
        zaehleKnoten();
        const std::int64_t knotenVorher = eigeneKnoten();
        int r;
        const int kindTiefe = wurzelKindTiefe(st, z, tiefe, imSchachWurzel, nummer + 1, r);
        int v = -sucheKnoten(-alpha - 1, -alpha, st + 1, kindTiefe - r, 1);
        if (v > alpha && r > 0)
            v = -sucheKnoten(-alpha - 1, -alpha, st + 1, kindTiefe, 1);
        nimmZurueck(st->rueck);
        if (stop_.load(std::memory_order_relaxed) || abgebrochen())
            break;

        std::lock_guard<std::mutex> lock(sp->mutex);
        if (sp->abgebrochen.load(std::memory_order_relaxed))
            break;
        if (v > alpha) {
            sp->wurzelFehlHoch = nummer;
            sp->abgebrochen.store(true, std::memory_order_relaxed);
            sp->offen.store(false, std::memory_order_relaxed);
            break;
        }
        Wurzelzug_t& w = sp->wurzelZuege[nummer];
        w.wert = v;
        w.tiefe = tiefe;
        w.grenze = 0;
        w.knoten = eigeneKnoten() - knotenVorher;
    }
    verlasse(sp, selVorher);
}

bool Suche_t::wurzelZeitVorbei(Splitpunkt_t* sp) {
    if (!sp->wurzel || ponder_.load(std::memory_order_relaxed) || !grenzen_->weicheGrenzeErreicht(knotenGesamt()))
        return false;
    std::lock_guard<std::mutex> lock(sp->mutex);
    sp->wurzelZeitEnde = true;
    sp->abgebrochen.store(true, std::memory_order_relaxed);
    sp->offen.store(false, std::memory_order_relaxed);
    return true;
}

// Leaving a split point: the last thread out posts the semaphore.
void Suche_t::verlasse(Splitpunkt_t* sp, int selVorher) {
    std::lock_guard<std::mutex> lock(sp->mutex);
    sp->selTiefe = std::max(sp->selTiefe, selTiefe_);
    selTiefe_ = selVorher;
    for (Suche_t*& t : sp->threads)
        if (t == this) {
            t = nullptr;
            break;
        }
    const int rest = sp->threadzahl.load(std::memory_order_relaxed) - 1;
    sp->threadzahl.store(rest, std::memory_order_relaxed);
    if (rest == 0)
        sem_post(&sp->semaphor);
}
