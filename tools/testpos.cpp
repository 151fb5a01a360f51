#include "tools/testpos.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "board/zufall.h"
#include "book/pgn_leser.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/suche.h"
#include "tools/auftragspool.h"
#include "tools/dateien.h"

namespace {

// One line without its end ("\n" or "\r\n"), whatever its length. False at
// the end of the file.
bool liesZeile(std::FILE* f, std::string& zeile) {
    zeile.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n')
        zeile.push_back(char(c));
    if (c == EOF && zeile.empty())
        return false;
    if (!zeile.empty() && zeile.back() == '\r')
        zeile.pop_back();
    return true;
}

// A whole line as a decimal number, blanks around it allowed.
bool liesZahl(const std::string& text, long& wert) {
    const char* anfang = text.c_str();
    char* ende = nullptr;
    errno = 0;
    const long w = std::strtol(anfang, &ende, 10);
    if (ende == anfang || errno == ERANGE)
        return false;
    while (*ende == ' ' || *ende == '\t')
        ++ende;
    if (*ende)
        return false;
    wert = w;
    return true;
}

// The position of a results line: its FEN starts at character 20.
bool stellungAusZeile(const std::string& zeile, Partie_t& partie, Knoteninfo_t& k) {
    if (zeile.size() <= std::size_t(TestposFenSpalte))
        return false;
    return setzePartie(partie, k, zeile.c_str() + TestposFenSpalte);
}

void meldeZeile(const char* datei, long nummer) {
    std::fprintf(stderr, "testpos: %s line %ld: no FEN from character %d, line skipped\n", datei, nummer,
                 TestposFenSpalte);
}

struct TestposAuftrag_t {
    Partie_t partie{};
    int ergebnisCode = 0;  // of the game: 0 "1-0", 1 "0-1", 2 "1/2-1/2"
    int ergebnis = 0;      // from the side to move's view
    int ruhe = 0;          // quiescence score
    long partieNummer = 0;
};

// Result from the side to move's view.
int ergebnisAmZug(int code, int amZug) {
    const int r = code == ErgebnisWeiss ? 1 : code == ErgebnisSchwarz ? -1 : 0;
    return amZug == Schwarz ? -r : r;
}

// The worker's job: a search of several million nodes by a fresh searcher.
void sucheAuftrag(const TestposAuftrag_t& a, const TestposEinstellung_t& e, TestposSchreiber_t& schreiber) {
    Suche_t sucher;
    Optionen_t optionen(UciOptionen);
    optionen.setzeZahl(OptHash, TestposHash);
    optionen.setzeCheck(OptOwnBook, false);
    TestAusgabe_t ausgabe;
    Suchparameter_t parameter;
    parameter.eigeneZeit = e.suchZeit;
    parameter.movestogo = e.movestogo;
    parameter.knotenModus = true;
    Suchgrenzen_t grenzen;
    grenzen.setze(parameter);
    sucher.starte(a.partie, optionen, SucheFlagSynchron, grenzen, ausgabe);
    const int wert = std::clamp(ausgabe.letzterScore, -TestposWertMax, TestposWertMax);
    // A draw score says nothing about the position.
    if (wert >= -1 && wert <= 1)
        return;
    char fen[100];
    schreibeFen(a.partie.stellung, fen);
    schreiber.schreibe(a.ruhe, wert, a.ergebnis, fen, a.partieNummer);
}

}  // namespace

bool liesTestposKonfiguration(const char* datei, TestposKonfiguration_t& k) {
    std::FILE* f = std::fopen(datei, "r");
    if (!f) {
        std::fprintf(stderr, "testpos: cannot open configuration file %s\n", datei);
        return false;
    }
    std::vector<std::string> zeilen;
    std::string zeile;
    while (zeilen.size() < 5 && liesZeile(f, zeile))
        zeilen.push_back(zeile);
    std::fclose(f);
    if (zeilen.size() < 4) {
        std::fprintf(stderr,
                     "testpos: %s: expected results file, game number, PGN file, repeat file "
                     "and optionally the thread count, one per line\n",
                     datei);
        return false;
    }
    k.ergebnisDatei = zeilen[0];
    if (!liesZahl(zeilen[1], k.partieNummer)) {
        std::fprintf(stderr, "testpos: %s line 2: game number \"%s\" is not a number\n", datei, zeilen[1].c_str());
        return false;
    }
    k.pgnDatei = zeilen[2];
    k.wiederholDatei = zeilen[3];
    k.threads = TestposAuftraege;
    if (zeilen.size() == 5 && zeilen[4].find_first_not_of(" \t") != std::string::npos) {
        long n = 0;
        if (!liesZahl(zeilen[4], n)) {
            std::fprintf(stderr, "testpos: %s line 5: thread count \"%s\" is not a number\n", datei,
                         zeilen[4].c_str());
            return false;
        }
        k.threads = int(std::clamp<long>(n, 1, TestposAuftraege));
        if (k.threads != n)
            std::fprintf(stderr, "testpos: %s line 5: thread count %ld outside 1..%d, using %d\n", datei, n,
                         TestposAuftraege, k.threads);
    }
    return true;
}

// ---- results and configuration ---------------------------------------------

TestposSchreiber_t::TestposSchreiber_t(std::string konfigDatei, const TestposKonfiguration_t& k,
                                       std::FILE* ergebnisse)
    : konfigDatei_(std::move(konfigDatei)), k_(k), ergebnisse_(ergebnisse) {}

void TestposSchreiber_t::schreibe(long ruhe, long wert, int ergebnis, const char* fen, long partieNummer) {
    std::lock_guard<std::mutex> l(mutex_);
    if (!ergebnisse_)
        return;
    std::fprintf(ergebnisse_, "%8ld%8ld%3d %s\n", ruhe, wert, ergebnis, fen);
    std::fflush(ergebnisse_);
    ++geschrieben_;
    // Jobs finish out of order: the game of the job that finished last may
    // lie before games already written, and a restart from it would sample
    // those again.
    k_.partieNummer = std::max(k_.partieNummer, partieNummer);
    schreibeKonfiguration();
}

long TestposSchreiber_t::geschrieben() const {
    std::lock_guard<std::mutex> l(mutex_);
    return geschrieben_;
}

void TestposSchreiber_t::schreibeKonfiguration() {
    // Written beside and renamed over the old file: a run interrupted while
    // writing keeps the previous configuration instead of an empty one.
    const std::string neu = konfigDatei_ + ".neu";
    const auto schreibeNach = [this](const std::string& name) {
        std::FILE* f = std::fopen(name.c_str(), "w");
        if (!f)
            return false;
        std::fprintf(f, "%s\n%ld\n%s\n%s\n%d\n", k_.ergebnisDatei.c_str(), k_.partieNummer, k_.pgnDatei.c_str(),
                     k_.wiederholDatei.c_str(), k_.threads);
        const bool fehler = std::ferror(f) != 0;
        return std::fclose(f) == 0 && !fehler;
    };
    if (schreibeNach(neu) && std::rename(neu.c_str(), konfigDatei_.c_str()) == 0)
        return;
    std::remove(neu.c_str());
    // A directory without write permission: rewrite the file in place.
    if (schreibeNach(konfigDatei_))
        return;
    if (!konfigFehlerGemeldet_) {
        std::fprintf(stderr, "testpos: cannot rewrite the configuration file %s\n", konfigDatei_.c_str());
        konfigFehlerGemeldet_ = true;
    }
}

// ---- the generator run -------------------------------------------------------

bool testposLauf(const char* konfigDatei, const TestposEinstellung_t& e, TestposStatistik_t* statistik) {
    TestposStatistik_t eigene;
    TestposStatistik_t& st = statistik ? *statistik : eigene;
    st = TestposStatistik_t{};

    // 1. Configuration.
    TestposKonfiguration_t k;
    if (!liesTestposKonfiguration(konfigDatei, k))
        return false;
    st.threads = k.threads;

    // 2. The searcher of the quiescence scores.
    Suche_t ruheSucher;

    // 3. Positions already in the results file.
    std::set<std::uint64_t> bekannt;
    if (std::FILE* f = std::fopen(k.ergebnisDatei.c_str(), "r")) {
        std::string zeile;
        for (long nummer = 1; liesZeile(f, zeile); ++nummer) {
            Partie_t p;
            Knoteninfo_t ki;
            if (stellungAusZeile(zeile, p, ki))
                bekannt.insert(ki.schluessel);
            else
                meldeZeile(k.ergebnisDatei.c_str(), nummer);
        }
        std::fclose(f);
    }

    // 4. The PGN file, with the games of earlier runs skipped.
    PgnLeser_t leser;
    if (!leser.oeffne(k.pgnDatei.c_str()))
        return false;
    std::vector<Zug> zuege;
    PgnTags tags;
    long nummer = 0;  // games read
    for (long i = 0; i <= k.partieNummer && leser.liesPartie(zuege, tags); ++i)
        ++nummer;
    zuege.clear();

    // 5. Output files; a missing one is reported and left out.
    std::fprintf(stderr, "<%s>\n", k.wiederholDatei.c_str());
    std::FILE* wiederhol = std::fopen(k.wiederholDatei.c_str(), "a");
    if (!wiederhol)
        std::fprintf(stderr, "testpos: cannot open repeat file %s, repeats are not written\n",
                     k.wiederholDatei.c_str());
    std::FILE* ergebnisse = std::fopen(k.ergebnisDatei.c_str(), "a");
    if (!ergebnisse)
        std::fprintf(stderr, "testpos: cannot open results file %s, results are not written\n",
                     k.ergebnisDatei.c_str());
    TestposSchreiber_t schreiber(konfigDatei, k, ergebnisse);
    std::atomic<long> gesucht{0};

    {
        // 6. Workers.
        Auftragspool_t<TestposAuftrag_t> pool(TestposAuftraege, k.threads, [&](TestposAuftrag_t& a) {
            sucheAuftrag(a, e, schreiber);
            gesucht.fetch_add(1, std::memory_order_relaxed);
        });

        // Sampling: s counts the moves to play before the next sample.
        Partie_t partie{};
        Knoteninfo_t knoten[2];
        int ki = 0;
        (void)setzePartie(partie, knoten[0], nullptr);
        std::size_t naechster = 0;
        int ergebnisCode = ErgebnisAnderes;
        std::string fen;
        int s = 0;
        for (;;) {
            // 1. The next interval, longer when nothing irreversible happened lately.
            const int h = partie.historienLaenge;
            if (s == 0)
                s = int(zufall().bereich(1, 2 + (h > 5) + (h > 8) + (h > 12)));

            // 2. The next game when this one is used up.
            if (naechster >= zuege.size()) {
                bool da = false;
                while (leser.liesGefiltertePartie(zuege, nullptr, &ergebnisCode, &fen, nullptr, nullptr, -1)) {
                    ++nummer;
                    if (ergebnisCode != ErgebnisAnderes && zuege.size() >= std::size_t(TestposMinZuege)) {
                        da = true;
                        break;
                    }
                }
                if (!da)
                    break;
                std::fprintf(e.protokoll, "<%s>: Partie %6ld\n", k.ergebnisDatei.c_str(), nummer);
                std::fflush(e.protokoll);
                ki = 0;
                // The reader has replayed the game from this FEN already.
                if (!setzePartie(partie, knoten[0], fen.empty() ? nullptr : fen.c_str()))
                    (void)setzePartie(partie, knoten[0], nullptr);
                naechster = 0;
                s = int(zufall().bereich(0, 12));
            }

            // 3. Play up to s moves.
            while (s > 0 && naechster < zuege.size()) {
                if (!partieZug(partie, zuege[naechster], knoten[ki], knoten[1 - ki])) {
                    naechster = zuege.size();
                    break;
                }
                ki = 1 - ki;
                ++naechster;
                --s;
            }
            if (s > 0)
                continue;

            // 4. A sample, unless the game has run into a simple ending or a
            // long stretch of quiet moves: then the rest of the game is dropped.
            const Stellung_t& stellung = partie.stellung;
            if (stellung.farbe[0].anzahl[0] + stellung.farbe[1].anzahl[0] < TestposMinSteine ||
                partie.historienLaenge > TestposMaxHistorie) {
                naechster = zuege.size();
                continue;
            }
            const int ergebnis = ergebnisAmZug(ergebnisCode, stellung.amZug);
            const std::uint64_t schluessel = knoten[ki].schluessel;
            if (!bekannt.insert(schluessel).second) {
                ++st.wiederholt;
                if (wiederhol) {
                    std::fprintf(wiederhol, "%3d %llu\n", ergebnis, static_cast<unsigned long long>(schluessel));
                    std::fflush(wiederhol);
                }
                continue;
            }
            const int ruhe = e.ruhewert ? e.ruhewert(partie) : ruheSucher.ruhewert(partie);
            if (ruhe < TestposRuheMin || ruhe > TestposRuheMax) {
                ++st.ruheVerworfen;
                continue;
            }
            TestposAuftrag_t& a = pool.nimmFrei();
            a.partie = partie;
            a.ergebnisCode = ergebnisCode;
            a.ergebnis = ergebnis;
            a.ruhe = ruhe;
            a.partieNummer = nummer;
            pool.reiche(a);
        }
        // The pool's destructor waits for every job and ends the workers.
    }

    if (wiederhol)
        std::fclose(wiederhol);
    if (ergebnisse)
        std::fclose(ergebnisse);
    st.partien = nummer;
    st.gesucht = gesucht.load(std::memory_order_relaxed);
    st.geschrieben = schreiber.geschrieben();
    // A bad game ends the run early; the reader has said where.
    return leser.ok();
}

// ---- the merge -----------------------------------------------------------------

bool testposZusammenfuehren(const char* wiederholDatei, const char* ergebnisDatei, const char* ausgabeDatei) {
    struct Zaehler_t {
        long anzahl = 0;
        long summe = 0;
    };
    std::map<std::uint64_t, Zaehler_t> wiederholt;
    std::FILE* w = std::fopen(wiederholDatei, "r");
    if (!w) {
        std::fprintf(stderr, "testpos: cannot open repeat file %s\n", wiederholDatei);
        return false;
    }
    std::string zeile;
    for (long nummer = 1; liesZeile(w, zeile); ++nummer) {
        long ergebnis = 0;
        unsigned long long schluessel = 0;
        if (std::sscanf(zeile.c_str(), "%ld %llu", &ergebnis, &schluessel) != 2) {
            std::fprintf(stderr, "testpos: %s line %ld: expected a result and a key, line skipped\n",
                         wiederholDatei, nummer);
            continue;
        }
        Zaehler_t& z = wiederholt[schluessel];
        ++z.anzahl;
        z.summe += ergebnis;
    }
    const bool wiederholFehler = std::ferror(w) != 0;
    std::fclose(w);
    if (wiederholFehler) {
        std::fprintf(stderr, "testpos: error reading %s\n", wiederholDatei);
        return false;
    }
    for (const char* eingabe : {wiederholDatei, ergebnisDatei})
        if (selbeDatei(eingabe, ausgabeDatei)) {
            std::fprintf(stderr, "testpos: output file %s is an input file\n", ausgabeDatei);
            return false;
        }

    std::FILE* ein = std::fopen(ergebnisDatei, "r");
    if (!ein) {
        std::fprintf(stderr, "testpos: cannot open results file %s\n", ergebnisDatei);
        return false;
    }
    std::FILE* aus = std::fopen(ausgabeDatei, "w");
    if (!aus) {
        std::fclose(ein);
        std::fprintf(stderr, "testpos: cannot open output file %s\n", ausgabeDatei);
        return false;
    }
    for (long nummer = 1; liesZeile(ein, zeile); ++nummer) {
        Partie_t p;
        Knoteninfo_t ki;
        long ruhe = 0, wert = 0, ergebnis = 0;
        if (!stellungAusZeile(zeile, p, ki) ||
            std::sscanf(zeile.c_str(), "%ld%ld%ld", &ruhe, &wert, &ergebnis) != 3) {
            meldeZeile(ergebnisDatei, nummer);
            continue;
        }
        Zaehler_t z;
        if (const auto it = wiederholt.find(ki.schluessel); it != wiederholt.end())
            z = it->second;
        std::fprintf(aus, "%8ld%8ld%8ld%8ld %s\n", ruhe, wert, z.summe + ergebnis, z.anzahl + 1,
                     zeile.c_str() + TestposFenSpalte);
    }
    const bool lesefehler = std::ferror(ein) != 0;
    std::fclose(ein);
    const bool schreibfehler = std::ferror(aus) != 0;
    if (std::fclose(aus) != 0 || schreibfehler) {
        std::fprintf(stderr, "testpos: error writing %s\n", ausgabeDatei);
        return false;
    }
    if (lesefehler) {
        std::fprintf(stderr, "testpos: error reading %s\n", ergebnisDatei);
        return false;
    }
    return true;
}

int fuehreAusTestpos(int argc, char** argv) {
    if (argc == 3)
        return testposLauf(argv[2]) ? 0 : 1;
    if (argc == 5)
        return testposZusammenfuehren(argv[2], argv[3], argv[4]) ? 0 : 1;
    return 1;
}
