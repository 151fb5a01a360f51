// "book readmem" on arbitrary bytes: absurd counts are rejected before any
// allocation, a rejected file leaves the collection as it was, and an accepted one
// writes back and reads again as the same collection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <cstdio>
#include <cstring>

#include "book/buch_sammlung.h"
#include "fuzz/fuzz_datei.h"
#include "fuzz/pruefe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string& pfad = schreibeFuzzDatei("mem", daten, groesse);
    static std::FILE* const stumm = std::fopen("/dev/null", "w");
    BuchSammlung_t a;
    a.fehlerZiel = stumm;
    if (!a.liesSpeicher(pfad.c_str())) {
        PRUEFE(a.statistik.empty() && a.signaturen.empty());
        return 0;
    }
    PRUEFE(a.statistik.size() * SpeicherSatzGroesse + a.signaturen.size() * 8 <= groesse);
    const std::string zurueck = pfad + ".2";
    PRUEFE(a.schreibeSpeicher(zurueck.c_str()));
    BuchSammlung_t b;
    b.fehlerZiel = stumm;
    PRUEFE(b.liesSpeicher(zurueck.c_str()));
    std::remove(zurueck.c_str());
    PRUEFE(a.signaturen == b.signaturen && a.statistik.size() == b.statistik.size());
    for (auto x = a.statistik.begin(), y = b.statistik.begin(); x != a.statistik.end(); ++x, ++y)
        PRUEFE(x->first == y->first && std::memcmp(&x->second, &y->second, sizeof(double) * 3) == 0);
    // The collection must also survive being written as a book (one
    // without a move from the start position is refused).
    (void)a.schreibeBuch("/dev/null", 0, 25);
    return 0;
}
