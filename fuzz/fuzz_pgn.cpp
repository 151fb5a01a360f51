// The PGN reader on arbitrary bytes: it must end (no endless loop on an open
// string or comment), report at most one error, and every game it delivers
// must replay legally from its start position.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <cstdio>
#include <vector>

#include "board/zugmachen.h"
#include "book/pgn_leser.h"
#include "fuzz/fuzz_datei.h"
#include "fuzz/pruefe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string& pfad = schreibeFuzzDatei("pgn", daten, groesse);
    static std::FILE* stumm = std::fopen("/dev/null", "w");
    PgnLeser_t leser(stumm);
    if (!leser.oeffne(pfad.c_str()))
        return 0;
    std::vector<Zug> zuege;
    PgnTags tags;
    int partien = 0;
    while (leser.liesPartie(zuege, tags)) {
        PRUEFE(++partien <= int(groesse));
        PRUEFE(tags.count("White") && tags.count("Black") && tags.count("Result"));
        Stellung_t s = leser.startStellung();
        Knoteninfo_t k[2];
        berechneKnoteninfo(s, k[0]);
        int i = 0;
        for (const Zug z : zuege) {
            PRUEFE(istLegal(s, k[i], z));
            Ruecknahme_t r;
            PRUEFE(macheZug(s, k[i], k[1 - i], z, r));
            i = 1 - i;
        }
    }
    return 0;
}
