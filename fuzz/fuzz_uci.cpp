// The UCI interpreter on arbitrary command lines: one fresh interpreter per
// input, fed line by line the way the start-up feeds it (trailing white space
// stripped, blank lines dropped, nothing after "quit", and the interpreter's
// end of input at the end). "go" lines are skipped:
// searches run on their own thread and are covered by the end-to-end tests;
// "book" and "time" lines too, as they work on files.
// Perft lines deeper than 2 plies or with a table above 16 MB are skipped
// too; they are slow or large by request, not by fault.
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/uci_interface.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/suche_zufall.h"

namespace {

bool istLeer(char c) {
    return std::isspace(static_cast<unsigned char>(c));
}

std::string erstesWort(const char* zeile) {
    while (*zeile && istLeer(*zeile))
        ++zeile;
    const char* ende = zeile;
    while (*ende && !istLeer(*ende))
        ++ende;
    return std::string(zeile, ende);
}

std::int64_t zahlNach(const char* zeile, const char* schluessel) {
    const char* f = std::strstr(zeile, schluessel);
    return f ? liesGanzzahl(f + std::strlen(schluessel)) : 0;
}

bool ueberspringen(const char* zeile) {
    const std::string wort = erstesWort(zeile).substr(0, 15);
    // "book" and "time" read and write files named by the line: a fuzzer
    // must not scatter files over the disk.
    if (wort == "go" || wort == "book" || wort == "time")
        return true;
    if (wort == "perft")
        return zahlNach(zeile, "depth") > 2 || zahlNach(zeile, "Hash") > 16;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    // One searcher for the whole run: its thread is not what is tested here.
    static SucheZufall_t sucher(false);
    Suchgrenzen_t grenzen;
    TestAusgabe_t ausgabe;
    std::atomic<bool> beenden{false};
    UciInterface_t uci(sucher, UciOptionen, grenzen, ausgabe, beenden);

    const std::string eingabe(reinterpret_cast<const char*>(daten), groesse);
    std::size_t anfang = 0;
    while (anfang <= eingabe.size() && !beenden.load(std::memory_order_relaxed)) {
        std::size_t ende = eingabe.find('\n', anfang);
        if (ende == std::string::npos)
            ende = eingabe.size();
        std::string zeile = eingabe.substr(anfang, ende - anfang);
        anfang = ende + 1;
        // Bytes after a NUL are unseen, as in the start-up's line reader.
        zeile.resize(std::strlen(zeile.c_str()));
        while (!zeile.empty() && istLeer(zeile.back()))
            zeile.pop_back();
        if (erstesWort(zeile.c_str()).empty() || ueberspringen(zeile.c_str()))
            continue;
        uci.verarbeite(zeile.c_str());
    }
    if (!beenden.load(std::memory_order_relaxed))
        uci.eingabeEnde();
    return 0;
}
