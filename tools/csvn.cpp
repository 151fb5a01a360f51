#include "tools/csvn.h"

#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "board/dateien.h"
#include "board/notation.h"
#include "board/partie.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/suche.h"
#include "tools/auftragspool.h"

namespace {

constexpr int CsvnHash = 4;  // MB per worker searcher

struct CsvnAuftrag_t {
    std::uint32_t zeile = 0;                // input line number, from 1
    char stellung[CsvnStellungMax + 1] = {};
    char ergebnis[16] = {};
};

struct Fertig_t {
    std::string stellung;
    std::string ergebnis;
};

// The results not yet written and the output; shared by the workers under
// `mutex`. Each line goes out as soon as every line before it is out, so an
// interrupted run keeps (in the temporary file) all it finished, in order.
struct CsvnAusgabe_t {
    explicit CsvnAusgabe_t(const char* name) : datei(name) {}
    std::mutex mutex;
    Dateischreiber_t datei;
    std::map<std::uint32_t, Fertig_t> wartend;  // by line number
    std::uint32_t naechste = 1;                 // the next line to write
    std::atomic<bool> gescheitert{false};       // a write failed: the run ends

    void fuegeHinzu(const CsvnAuftrag_t& a) {
        std::lock_guard<std::mutex> l(mutex);
        wartend[a.zeile] = Fertig_t{a.stellung, a.ergebnis};
        bool geschrieben = false;
        for (auto it = wartend.begin(); it != wartend.end() && it->first == naechste; it = wartend.erase(it)) {
            datei.formatiere("%s bm %s\n", it->second.stellung.c_str(), it->second.ergebnis.c_str());
            ++naechste;
            geschrieben = true;
        }
        if (geschrieben && !datei.leere())
            gescheitert.store(true, std::memory_order_relaxed);
    }
};

// One line: the best move of a search on the legal root moves, or
// "(not found)". A line that is not a legal FEN is not searched.
void sucheZeile(CsvnAuftrag_t& a, const CsvnSuche_t& e) {
    std::snprintf(a.ergebnis, sizeof a.ergebnis, "(not found)");
    Partie_t partie;
    Knoteninfo_t k;
    if (!setzePartie(partie, k, a.stellung))
        return;
    Zug wurzel[MaxZuege];
    const int anzahl = int(wurzelzugListe(partie.stellung, k, nullptr, 0, wurzel, MaxZuege) - wurzel);
    if (anzahl == 0)
        return;

    Suche_t sucher;
    Optionen_t optionen(UciOptionen);
    optionen.setzeZahl(OptHash, CsvnHash);
    optionen.setzeCheck(OptOwnBook, false);
    TestAusgabe_t ausgabe;
    Suchparameter_t parameter;
    if (e.knoten > 0) {
        parameter.knoten = e.knoten;
        parameter.knotenModus = true;
    } else {
        parameter.movetime = e.movetime;
    }
    Suchgrenzen_t grenzen;
    grenzen.setze(parameter);
    sucher.starte(partie, optionen, SucheFlagSynchron, grenzen, ausgabe, wurzel, anzahl);

    for (int i = 0; i < anzahl; ++i)
        if (gleicherZug(wurzel[i], ausgabe.bester)) {
            char text[8];
            schreibeZug(partie.stellung, wurzel[i], text);
            std::snprintf(a.ergebnis, sizeof a.ergebnis, "%s", text);
            return;
        }
}

// The next input line without trailing white space, at most CsvnZeileMax
// characters; the rest of a longer line is dropped, so it stays one line.
// False at the end of the input.
bool liesZeile(std::FILE* f, char* puffer) {
    int n = 0, c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        if (n < CsvnZeileMax)
            puffer[n++] = char(c);
    if (c == EOF && n == 0)
        return false;
    puffer[n] = 0;
    n = int(std::strlen(puffer));
    while (n > 0 && std::isspace(static_cast<unsigned char>(puffer[n - 1])))
        --n;
    puffer[n] = 0;
    return true;
}

}  // namespace

int csvnLauf(const char* eingabe, const char* ausgabeName, const CsvnSuche_t& suche) {
    // The input is checked before the output is touched.
    std::FILE* ein = std::fopen(eingabe, "r");
    if (!ein) {
        std::fprintf(stderr, "CSVN: cannot open input file %s\n", eingabe);
        return 1;
    }
    struct stat info;
    if (fstat(fileno(ein), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(ein);
        std::fprintf(stderr, "CSVN: input %s is a folder, not a list of positions\n", eingabe);
        return 1;
    }
    if (selbeDatei(eingabe, ausgabeName)) {
        std::fclose(ein);
        std::fprintf(stderr, "CSVN: output file %s is the input file\n", ausgabeName);
        return 1;
    }
    CsvnAusgabe_t ausgabe(ausgabeName);
    if (!ausgabe.datei.offen()) {
        std::fclose(ein);
        std::fprintf(stderr, "%s\n", ausgabe.datei.meldung().c_str());
        return 1;
    }
    {
        Auftragspool_t<CsvnAuftrag_t> pool(CsvnArbeiter, CsvnArbeiter, [&](CsvnAuftrag_t& a) {
            if (!ausgabe.gescheitert.load(std::memory_order_relaxed))
                sucheZeile(a, suche);
            ausgabe.fuegeHinzu(a);
        });
        char zeile[CsvnZeileMax + 1];
        for (std::uint32_t nummer = 1; !ausgabe.gescheitert.load(std::memory_order_relaxed); ++nummer) {
            CsvnAuftrag_t& a = pool.nimmFrei();
            if (!liesZeile(ein, zeile)) {
                // Taken before the end was seen: back to the free list, or
                // the wait for all records below would never end.
                pool.gibFrei(a);
                break;
            }
            a.zeile = nummer;
            // A line longer than any FEN is cut; the search rejects it then.
            std::snprintf(a.stellung, sizeof a.stellung, "%.*s", int(sizeof a.stellung - 1), zeile);
            pool.reiche(a);
        }
        // The pool's destructor waits for every job and ends the workers.
    }
    const bool lesefehler = std::ferror(ein) != 0;
    std::fclose(ein);
    if (lesefehler) {
        ausgabe.datei.verwerfe();
        std::fprintf(stderr, "CSVN: error reading %s; %s not written\n", eingabe, ausgabeName);
        return 1;
    }
    if (ausgabe.gescheitert.load(std::memory_order_relaxed) || !ausgabe.datei.schliesse()) {
        std::fprintf(stderr, "%s\n", ausgabe.datei.meldung().c_str());
        return 1;
    }
    return 0;
}

int fuehreAusCSVN(int argc, char** argv) {
    if (argc != 4)
        return 1;
    return csvnLauf(argv[2], argv[3]);
}
