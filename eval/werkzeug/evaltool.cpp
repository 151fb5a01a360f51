// evaltool: a developer's look at the static evaluation. Reads FENs from
// standard input, one per line, and prints for each the evaluation for the
// side to move (recognizers consulted as the search does, before its
// rounding), or "illegal" for a FEN the board rejects. With --terms every
// term follows on the same line.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "board/partie.h"
#include "eval/bewertung.h"
#include "eval/erkenner.h"
#include "eval/gewichte.h"

namespace {

void paar(const char* name, std::int64_t weiss, std::int64_t schwarz) {
    std::printf(" %s=%d/%d:%d/%d", name, gewichte::mgTeil(weiss), gewichte::egTeil(weiss), gewichte::mgTeil(schwarz),
                gewichte::egTeil(schwarz));
}

}  // namespace

int main(int argc, char** argv) {
    const bool terme = argc > 1 && std::strcmp(argv[1], "--terms") == 0;
    auto caches = std::make_unique<Bewertungscaches_t>();
    char zeile[512];
    while (std::fgets(zeile, sizeof zeile, stdin)) {
        zeile[std::strcspn(zeile, "\r\n")] = 0;
        if (!zeile[0]) continue;
        Partie_t p;
        Knoteninfo_t k;
        if (!setzePartie(p, k, zeile)) {
            std::puts("illegal");
            continue;
        }
        const Stellung_t& s = p.stellung;
        Bewertungsdetail_t d{};
        const int statisch = bewerteDetail(s, k, *caches, d);
        const Erkennung_t e = endspielErkenner(s);
        const int wert = e.art == 2 ? e.wert : e.art == 1 ? statisch + e.wert : statisch;
        if (!terme) {
            std::printf("%d\n", wert);
            continue;
        }
        std::printf("%d static=%d rounded=%d", wert, statisch, rundeBewertung(wert));
        std::printf(" material=%d:%d u=%d t=%d", d.materialWeiss, d.materialSchwarz, d.u, d.t);
        std::printf(" imbalance=%d/%d", gewichte::mgTeil(d.imbalance), gewichte::egTeil(d.imbalance));
        paar("pawns", d.bauern[0], d.bauern[1]);
        paar("mobility", d.mobilitaet[0], d.mobilitaet[1]);
        paar("pieces", d.figuren[0], d.figuren[1]);
        std::printf(" attackweight=%d:%d kingactivity=0/%d:0/%d kingsafety=%d:%d kingsafetyscaled=%d/0", d.angriffsgewicht[0],
                    d.angriffsgewicht[1], d.koenigAktivitaet[0], d.koenigAktivitaet[1], d.koenigSchutz[0],
                    d.koenigSchutz[1], d.koenigSicherheit);
        std::printf(" blend=%d scalefactor=%d scaled=%d recognizer=%d:%d\n", d.mischung, d.remisFaktor, d.skaliert,
                    e.art, e.wert);
    }
    return 0;
}
