// Placeholder until the real evaluation lands: material only.
#include "eval/bewertung.h"

#include "eval/erkenner.h"
#include "eval/material.h"

int materialNachAnzahl(int typ, int anzahl) {
    static constexpr int Wert[7] = {0, 844, 2975, 3129, 4820, 9792, 0};
    return Wert[typ] * anzahl;
}

int bewerte(const Stellung_t& s, const Knoteninfo_t&, Bewertungscaches_t&) {
    int v = 0;
    for (int t = Bauer; t <= Dame; ++t)
        v += materialNachAnzahl(t, s.farbe[0].anzahl[t]) - materialNachAnzahl(t, s.farbe[1].anzahl[t]);
    return s.amZug == Weiss ? v : -v;
}

Erkennung_t endspielErkenner(const Stellung_t&) { return {0, 0}; }
