/*
 * Runs the detailed evaluation and the endgame recognizer on one position, then appends the result
 * and each term group in fixed order to a single string.
 */
#include "eval/termzeile.h"

#include <cstdint>
#include <cstdio>

#include "eval/erkenner.h"
#include "eval/gewichte.h"

namespace {

// Each call adds at most 159 characters and cuts the rest silently, so a long group has to be
// split over several calls.
void haenge(std::string& z, const char* format, auto... werte) {
    char puffer[160];
    std::snprintf(puffer, sizeof puffer, format, werte...);
    z += puffer;
}

void paar(std::string& z, const char* name, std::int64_t weiss, std::int64_t schwarz) {
    haenge(z, " %s=%d/%d:%d/%d", name, gewichte::mgTeil(weiss), gewichte::egTeil(weiss), gewichte::mgTeil(schwarz),
           gewichte::egTeil(schwarz));
}

}  // namespace

std::string termZeile(const Stellung_t& s, const Knoteninfo_t& k, Bewertungscaches_t& caches) {
    Bewertungsdetail_t d{};
    const int statisch = bewerteDetail(s, k, caches, d);
    const Erkennung_t e = endspielErkenner(s);
    // Kind 2 replaces the static value, kind 1 is added to it: with static 30 and recognizer value
    // 50 they give 50 and 80.
    const int wert = e.art == 2 ? e.wert : e.art == 1 ? statisch + e.wert : statisch;
    std::string z;
    haenge(z, "%d static=%d rounded=%d", wert, statisch, rundeBewertung(wert));
    haenge(z, " material=%d:%d u=%d t=%d", d.materialWeiss, d.materialSchwarz, d.u, d.t);
    haenge(z, " imbalance=%d/%d", gewichte::mgTeil(d.imbalance), gewichte::egTeil(d.imbalance));
    paar(z, "pawns", d.bauern[0], d.bauern[1]);
    paar(z, "mobility", d.mobilitaet[0], d.mobilitaet[1]);
    paar(z, "pieces", d.figuren[0], d.figuren[1]);
    // King activity counts only in the endgame and king safety only in the middlegame, hence the
    // literal zeros.
    haenge(z, " attackweight=%d:%d kingactivity=0/%d:0/%d kingsafety=%d:%d kingsafetyscaled=%d/0",
           d.angriffsgewicht[0], d.angriffsgewicht[1], d.koenigAktivitaet[0], d.koenigAktivitaet[1], d.koenigSchutz[0],
           d.koenigSchutz[1], d.koenigSicherheit);
    haenge(z, " blend=%d scalefactor=%d scaled=%d recognizer=%d:%d", d.mischung, d.remisFaktor, d.skaliert, e.art,
           e.wert);
    return z;
}
