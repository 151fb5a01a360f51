// Start-up: special command-line modes, the choice of searcher, and the input
// loop that picks the protocol front end from the first word and then hands
// every line to its interpreter. The main thread is the input thread; it never
// searches.
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <unistd.h>

#include "bitbase/erzeugung.h"
#include "board/zufall.h"
#include "frontend/eingabe.h"
#include "frontend/uci_interface.h"
#include "frontend/xboard_ausgabe.h"
#include "frontend/xboard_interface.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/suche.h"
#include "search/suche_zufall.h"
#include "tools/bench.h"
#include "tools/csvn.h"
#include "tools/testpos.h"

namespace {

// A special mode runs to completion instead of the protocol loop; its result
// is the exit status.
using Moduslauf = int (*)(int argc, char** argv);

struct Sondermodus_t {
    const char* name;
    int argumente;        // exactly this many arguments after the mode word
    const char* praefix;  // required start of the first argument, or nullptr
    Moduslauf lauf;
};

const Sondermodus_t Sondermodi[] = {
    {"bench", 0, nullptr, fuehreAusBench},
    {"bench", 1, nullptr, fuehreAusBench},
    {"bench", 2, nullptr, fuehreAusBench},
    {"--CreateBitbase", 1, nullptr, fuehreAusCreateBitbase},
    {"--CreateBitbase", 2, "Threads=", fuehreAusCreateBitbase},
    {"--CreateBitbaseParallel", 1, nullptr, fuehreAusCreateBitbaseParallel},
    {"--ExplainBitbase", 1, nullptr, fuehreAusExplainBitbase},
    {"--Testpos", 1, nullptr, fuehreAusTestpos},
    {"--Testpos", 3, nullptr, fuehreAusTestpos},
    {"--CSVN", 2, nullptr, fuehreAusCSVN},
};

constexpr int MaxZeile = 39999;  // characters of one input line

enum class Zeile_t { Gelesen, ZuLang, Ende };

// One line without its end. `Ende` at end of input and on a read error;
// `ZuLang` for a line longer than MaxZeile, which is read to its end and
// dropped. Bytes after a NUL are kept but unseen by the string handling.
Zeile_t liesZeile(char* puffer) {
    int n = 0;
    for (;;) {
        const int c = std::getc(stdin);
        if (c == EOF) {
            puffer[n] = 0;
            return n > 0 && !std::ferror(stdin) ? Zeile_t::Gelesen : Zeile_t::Ende;
        }
        if (c == '\n')
            break;
        if (n == MaxZeile) {
            int rest;
            do
                rest = std::getc(stdin);
            while (rest != EOF && rest != '\n');
            puffer[0] = 0;
            return Zeile_t::ZuLang;
        }
        puffer[n++] = char(c);
    }
    puffer[n] = 0;
    return Zeile_t::Gelesen;
}

void entferneEndLeer(char* zeile) {
    std::size_t n = std::strlen(zeile);
    while (n > 0 && std::isspace(static_cast<unsigned char>(zeile[n - 1])))
        --n;
    zeile[n] = 0;
}

// The first word, cut to 15 characters.
void erstesWort(const char* zeile, char* wort) {
    while (*zeile && std::isspace(static_cast<unsigned char>(*zeile)))
        ++zeile;
    int n = 0;
    while (n < 15 && zeile[n] && !std::isspace(static_cast<unsigned char>(zeile[n]))) {
        wort[n] = zeile[n];
        ++n;
    }
    wort[n] = 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A file-size limit makes a write fail (and the writer report it and keep
    // the old file) instead of killing the engine halfway.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const Sondermodus_t& m : Sondermodi) {
        if (argc != m.argumente + 2 || std::strcmp(argv[1], m.name) != 0)
            continue;
        if (m.praefix && std::strncmp(argv[2], m.praefix, std::strlen(m.praefix)) != 0)
            continue;
        return m.lauf(argc, argv);
    }

    std::unique_ptr<Sucher_t> sucher;
    bool zufallsSucher = false;
    for (int i = 1; i < argc; ++i) {
        const bool rnd = std::strcmp(argv[i], "--Rnd") == 0;
        const bool rndMatt = std::strcmp(argv[i], "--RndMate") == 0;
        if (!rnd && !rndMatt) {
            std::fprintf(stderr, "illegal command line argument argv[%d] = \"%s\"\n", i, argv[i]);
            continue;
        }
        // Time plus process id: two engines started in the same second differ.
        zufall().saeen(std::uint32_t(std::time(nullptr)) + std::uint32_t(getpid()));
        sucher.reset();
        sucher = std::make_unique<SucheZufall_t>(rndMatt);
        zufallsSucher = true;
    }
    const Option_t* tabelle = zufallsSucher ? KeineOptionen : UciOptionen;
    if (!sucher)
        sucher = std::make_unique<Suche_t>();

    std::setvbuf(stdin, nullptr, _IONBF, 0);
    Suchgrenzen_t grenzen;
    std::atomic<bool> beenden{false};
    std::unique_ptr<Ausgabe_t> ausgabe;
    std::unique_ptr<Eingabe_t> eingabe;
    std::unique_ptr<UciInterface_t> uci;  // under XBoard: driven by the XBoard interpreter
    static char zeile[MaxZeile + 1];

    for (Zeile_t gelesen; !beenden.load(std::memory_order_relaxed) && (gelesen = liesZeile(zeile)) != Zeile_t::Ende;) {
        if (gelesen == Zeile_t::ZuLang) {
            // Reported (under XBoard also as an error line) and skipped;
            // the engine reads on.
            std::fprintf(stderr, "info string input line longer than %d characters skipped\n", MaxZeile);
            if (ausgabe)
                ausgabe->fehler("line too long", "skipped");
            continue;
        }
        entferneEndLeer(zeile);
        char wort[16];
        erstesWort(zeile, wort);
        if (!wort[0])
            continue;
        if (eingabe) {
            eingabe->verarbeite(zeile);
        } else if (!std::strcmp(wort, "uci")) {
            ausgabe = std::make_unique<UciAusgabe_t>(tabelle);
            eingabe = std::make_unique<UciInterface_t>(*sucher, tabelle, grenzen, *ausgabe, beenden);
        } else if (!std::strcmp(wort, "ucitest")) {
            ausgabe = std::make_unique<UciTestausgabe_t>(sucher->grenzen());
            eingabe = std::make_unique<UciInterface_t>(*sucher, tabelle, grenzen, *ausgabe, beenden);
        } else if (!std::strcmp(wort, "xboard")) {
            // The XBoard interpreter drives a UCI interpreter of its own
            // through its queue; both write to the XBoard output.
            auto xAusgabe = std::make_unique<XBoardAusgabe_t>(sucher->grenzen());
            uci = std::make_unique<UciInterface_t>(*sucher, tabelle, grenzen, *xAusgabe, beenden);
            eingabe = std::make_unique<XBoardInterface_t>(*uci, uci->optionen(), *xAusgabe, beenden);
            ausgabe = std::move(xAusgabe);
        } else {
            std::fprintf(stderr, "'uci' or 'xboard' expected\n");
        }
    }

    // End of input without "quit": searches on the opponent's time or without
    // limits would never end by themselves and are stopped; the others still
    // answer.
    if (eingabe && !beenden.load(std::memory_order_relaxed))
        eingabe->eingabeEnde();
    eingabe.reset();
    uci.reset();
    ausgabe.reset();
    sucher.reset();
    return 0;
}
