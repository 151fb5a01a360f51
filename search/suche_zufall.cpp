/*
 * Tries the root moves on a copy of the position for a mate when asked to, otherwise draws one by
 * lot, and holds the answer back until pondering ends.
 */
#include "search/suche_zufall.h"

#include "board/zufall.h"
#include "board/zugmachen.h"
#include "search/schnittstelle/ausgabe.h"

SucheZufall_t::SucheZufall_t(bool matt) : matt_(matt) {
    starteThread();
}

SucheZufall_t::~SucheZufall_t() {
    // Joined here, since the thread calls this class's denke, which is gone once the base
    // destructor runs.
    beendeThread();
}

void SucheZufall_t::denke() {
    const int n = wurzelzugAnzahl_;
    if (n == 0)
        return;
    const Stellung_t& wurzel = partie_->stellung;
    Zug gewaehlt = 0;
    if (matt_) {
        Stellung_t s = wurzel;
        Knoteninfo_t k, kind;
        berechneKnoteninfo(s, k);
        for (int i = 0; i < n && !gewaehlt; ++i) {
            Ruecknahme_t r;
            if (!macheZug(s, k, kind, wurzelzuege_[i], r))
                continue;
            int ergebnis = 0;
            // A finished game without check is no mate.
            if (partieEnde(s, kind, ergebnis) && imSchach(s, kind))
                gewaehlt = wurzelzuege_[i];
            nimmZurueck(r);
        }
    }
    if (!gewaehlt)
        gewaehlt = wurzelzuege_[zufall().bereich(0, std::uint32_t(n - 1))];
    warteBisPonderEnde();
    ausgabe_->besterZug(wurzel, gewaehlt, 0);
}
