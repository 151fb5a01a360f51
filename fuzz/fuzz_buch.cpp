// The book loader on arbitrary bytes: a failed load leaves an empty table; a
// successful one is sorted, holds positive weights only, and its entropy,
// last positions and probes run to an end without touching bad memory.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <cstdio>

#include "board/partie.h"
#include "book/buch.h"
#include "fuzz/fuzz_datei.h"
#include "fuzz/pruefe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string& pfad = schreibeFuzzDatei("buch", daten, groesse);
    Buch_t buch;
    buch.setzeDateiname(pfad.c_str());
    if (!buch.lade()) {
        PRUEFE(buch.tabelle().empty());
        return 0;
    }
    const auto& t = buch.tabelle();
    for (std::size_t i = 0; i < t.size(); ++i) {
        PRUEFE(t[i].gewicht > 0);
        if (i > 0)
            PRUEFE(t[i - 1].schluessel < t[i].schluessel ||
                   (t[i - 1].schluessel == t[i].schluessel && t[i - 1].gewicht >= t[i].gewicht));
    }
    const double h = buch.entropie(pfad.c_str());
    PRUEFE(std::isfinite(h) && h >= -1e-9);
    buch.schreibeStellungen(pfad.c_str(), "/dev/null");
    Stellung_t s;
    setzeGrundstellung(s);
    Zug z = 0, ponder = 0;
    if (buch.waehleZug(pfad.c_str(), s, z, &ponder)) {
        Knoteninfo_t k;
        berechneKnoteninfo(s, k);
        PRUEFE(istLegal(s, k, z));
    }
    return 0;
}
