/*
 * Turns the games of a PGN file into scored test positions and merges the counts of repeated ones.
 * testposLauf reads the games on one thread and lets sampleePartie pick positions: a known one
 * becomes a repeat line, a new one gets a quiescence score and goes as a job to the pool, where
 * sucheAuftrag searches it. Both threads' results meet in one TestposSchreiber_t, which holds a
 * game back until its sampling and its jobs have ended, then writes results, repeats and
 * configuration in that order. testposZusammenfuehren works afterwards on the two files such a run
 * leaves.
 */
#include "tools/testpos.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "board/dateien.h"
#include "board/zufall.h"
#include "book/pgn_leser.h"
#include "search/schnittstelle/ausgabe.h"
#include "search/schnittstelle/grenzen.h"
#include "search/schnittstelle/optionen.h"
#include "search/suche.h"
#include "tools/auftragspool.h"

namespace {

// One line without its end ("\n" or "\r\n"). `zuLang` is set for a line of
// more than TestposZeileMax characters, whose rest is read and dropped (a
// file of no line ends, /dev/zero say, costs no memory). False at the end
// of the file.
bool liesZeile(std::FILE* f, std::string& zeile, bool* zuLang = nullptr) {
    zeile.clear();
    bool lang = false;
    int c;
    // Reading goes on past the limit without storing, so the next call starts at a true line start
    // and the callers' line numbers stay right.
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
        if (zeile.size() < TestposZeileMax)
            zeile.push_back(char(c));
        else
            lang = true;
    }
    if (zuLang)
        *zuLang = lang;
    // A last line without a line end still counts as a line, and so does an empty line in the
    // middle of the file. A read error ends the loop like the end of the file, so callers that
    // care must ask ferror.
    if (c == EOF && zeile.empty() && !lang)
        return false;
    if (!zeile.empty() && zeile.back() == '\r')
        zeile.pop_back();
    return true;
}

// A whole line as a decimal number, blanks around it allowed.
bool liesZahl(const std::string& text, long& wert) {
    const char* anfang = text.c_str();
    char* ende = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    const long w = std::strtol(anfang, &ende, 10);
    if (ende == anfang || errno == ERANGE)
        return false;
    while (*ende == ' ' || *ende == '\t')
        ++ende;
    // Anything but blanks after the digits fails the whole line: "12 " gives 12, "12x" gives false
    // and leaves `wert` untouched.
    if (*ende)
        return false;
    wert = w;
    return true;
}

// The position of a results line: its FEN starts at character 20.
bool stellungAusZeile(const std::string& zeile, Partie_t& partie, Knoteninfo_t& k) {
    // The columns before the FEN are 8 + 8 + 3 characters and one blank, together 20. A line of 20
    // characters or fewer has no FEN, and the pointer below must not run past the end of the
    // string.
    if (zeile.size() <= std::size_t(TestposFenSpalte))
        return false;
    return setzePartie(partie, k, zeile.c_str() + TestposFenSpalte);
}

void meldeZeile(const char* datei, long nummer) {
    std::fprintf(stderr, "testpos: %s line %ld: no FEN from character %d, line skipped\n", datei, nummer,
                 TestposFenSpalte);
}

// One search job, filled by the sampler and read by a worker. It holds its own copy of the game
// state, because the sampler plays on in its own while the search runs.
struct TestposAuftrag_t {
    Partie_t partie{};
    int index = 0;         // of the sample within its game
    int ergebnisCode = 0;  // of the game: 0 "1-0", 1 "0-1", 2 "1/2-1/2"
    int ergebnis = 0;      // from the side to move's view
    int ruhe = 0;          // quiescence score
    long partieNummer = 0;
};

// Result from the side to move's view.
int ergebnisAmZug(int code, int amZug) {
    // Any code other than a win counts as a draw here, so games with an unknown result must be
    // filtered out before. Example: "1-0" with Black to move gives r = 1 and returns -1.
    const int r = code == ErgebnisWeiss ? 1 : code == ErgebnisSchwarz ? -1 : 0;
    return amZug == Schwarz ? -r : r;
}

// The worker's job: a search of several million nodes by a fresh searcher.
void sucheAuftrag(const TestposAuftrag_t& a, const TestposEinstellung_t& e, TestposSchreiber_t& schreiber) {
    // After a failed write nothing more is searched: the run is ending.
    if (schreiber.gescheitert()) {
        // The job must be reported as ended on this path too, since the writer counts the open
        // jobs of each game.
        schreiber.fertig(a.partieNummer, a.index, std::string());
        return;
    }
    Suche_t sucher;
    Optionen_t optionen(UciOptionen);
    optionen.setzeZahl(OptHash, TestposHash);
    optionen.setzeCheck(OptOwnBook, false);
    TestAusgabe_t ausgabe;
    Suchparameter_t parameter;
    parameter.eigeneZeit = e.suchZeit;
    parameter.movestogo = e.movestogo;
    // In this mode the search's own time is an amount of nodes, so the effort does not depend on
    // the speed or load of the machine.
    parameter.knotenModus = true;
    Suchgrenzen_t grenzen;
    grenzen.setze(parameter);
    // The search has to run synchronously, because its score is read from `ausgabe` on the next
    // line.
    sucher.starte(a.partie, optionen, SucheFlagSynchron, grenzen, ausgabe);
    // The limit also protects the line format: -200000 has 7 characters, so a column of 8 keeps a
    // blank in front and the FEN stays at character 20. A score of 250000 is written as 200000.
    const int wert = std::clamp(ausgabe.letzterScore, -TestposWertMax, TestposWertMax);
    // A draw score says nothing about the position.
    std::string zeile;
    if (wert < -1 || wert > 1) {
        char fen[100];
        schreibeFen(a.partie.stellung, fen);
        char text[160];
        std::snprintf(text, sizeof text, "%8ld%8ld%3d %s\n", long(a.ruhe), long(wert), a.ergebnis, fen);
        zeile = text;
    }
    // An empty line still has to be handed over: it ends the job without writing anything.
    schreiber.fertig(a.partieNummer, a.index, std::move(zeile));
}

// The sampling of one game: the positions at random intervals (shorter
// after captures and pawn moves) until the game runs into a simple ending or
// a long stretch of quiet moves. The generator is seeded by the game's
// number, so the same game always gives the same samples.
void sampleePartie(const std::vector<Zug>& zuege, const std::string& fen, long nummer,
                   const std::function<void(const Partie_t&, const Knoteninfo_t&)>& probe) {
    // The product wraps around in 32 bits, which is well defined for unsigned numbers, and a seed
    // of 0 is replaced by 1. Changing the seed or the order of the draws changes the samples of
    // every game, so a run begun before the change would not resume with the same positions.
    std::uint32_t saat = std::uint32_t(nummer) * 2654435761u + 0x5eed;
    Zufall_t zufall(saat ? saat : 1);
    Partie_t partie{};
    // Two node records used in turn: partieZug reads the one of the current position and fills the
    // other, then `ki` switches over. knoten[ki] therefore belongs to `partie` whenever `probe` is
    // called.
    Knoteninfo_t knoten[2];
    int ki = 0;
    // The reader has replayed the game from this FEN already.
    if (!setzePartie(partie, knoten[0], fen.empty() ? nullptr : fen.c_str()))
        (void)setzePartie(partie, knoten[0], nullptr);
    std::size_t naechster = 0;
    int s = int(zufall.bereich(0, 12));
    for (;;) {
        // Plays `s` moves forward. If the moves run out first, s stays above 0 and the sampling
        // ends; if they run out exactly at s = 0, the final position is still looked at.
        while (s > 0 && naechster < zuege.size()) {
            if (!partieZug(partie, zuege[naechster], knoten[ki], knoten[1 - ki]))
                return;
            ki = 1 - ki;
            ++naechster;
            --s;
        }
        if (s > 0)
            return;
        const Stellung_t& stellung = partie.stellung;
        // Tested before the position is handed out, so the one that reaches a limit is not sampled
        // itself.
        if (stellung.farbe[0].anzahl[0] + stellung.farbe[1].anzahl[0] < TestposMinSteine ||
            partie.historienLaenge > TestposMaxHistorie)
            return;
        // The callback returns nothing, so the draws cannot depend on what becomes of a position.
        // The replay of skipped games relies on this: it passes another callback and still meets
        // the same positions.
        probe(partie, knoten[ki]);
        const int h = partie.historienLaenge;
        // The upper bound grows with the history: 2 for h = 3, 3 for h = 7, 4 for h = 10 and 5 for
        // h = 13. The lower bound of 1 makes sure that the same position is not sampled twice in a
        // row.
        s = int(zufall.bereich(1, 2 + (h > 5) + (h > 8) + (h > 12)));
    }
}

// May this be written as an output of the run? Not a folder, not a device
// or pipe, and not one of the inputs.
bool ausgabeTauglich(const std::string& name, const char* was, const std::vector<std::string>& andere) {
    struct stat info;
    // A name for which stat fails passes this test, since an output file need not exist before the
    // first run.
    if (stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "testpos: %s file %s is %s, not a file\n", was, name.c_str(),
                     S_ISDIR(info.st_mode) ? "a folder" : "a device or pipe");
        return false;
    }
    for (const std::string& a : andere)
        if (a == name || selbeDatei(a.c_str(), name.c_str())) {
            std::fprintf(stderr, "testpos: %s file %s is also the PGN, configuration, results or repeat file\n",
                         was, name.c_str());
            return false;
        }
    return true;
}

}  // namespace

bool liesTestposKonfiguration(const char* datei, TestposKonfiguration_t& k) {
    // Tested separately because fopen can succeed on a folder when it is opened for reading, and
    // the error would then show only as missing lines.
    if (istOrdnerPfad(datei)) {
        std::fprintf(stderr, "testpos: %s is a folder, not a configuration file\n", datei);
        return false;
    }
    std::FILE* f = std::fopen(datei, "r");
    if (!f) {
        std::fprintf(stderr, "testpos: cannot open configuration file %s\n", datei);
        return false;
    }
    std::vector<std::string> zeilen;
    std::string zeile;
    // Stops after five lines; whatever follows in the file is ignored, and is gone once the writer
    // rewrites the configuration.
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
    // A missing or blank fifth line keeps the default thread count. A number out of range is only
    // corrected with a message, 0 to 1 and 64 to 32, while text that is no number fails the whole
    // configuration.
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

TestposSchreiber_t::TestposSchreiber_t(std::string konfDatei, const TestposKonfiguration_t& k)
    : konfDatei_(std::move(konfDatei)), k_(k) {
    ergebnisse_ = std::make_unique<Dateischreiber_t>(k.ergebnisDatei, Dateischreiber_t::Art::Anhaengen);
    wiederholt_ = std::make_unique<Dateischreiber_t>(k.wiederholDatei, Dateischreiber_t::Art::Anhaengen);
    // Only the first failure is printed. No lock is needed yet, as no other thread can know the
    // object during construction.
    for (const auto* d : {ergebnisse_.get(), wiederholt_.get()})
        if (!d->offen() && !gescheitert_) {
            std::fprintf(stderr, "%s\n", d->meldung().c_str());
            gescheitert_ = true;
        }
}

bool TestposSchreiber_t::bereit() const {
    std::lock_guard<std::mutex> l(mutex_);
    return !gescheitert_;
}

bool TestposSchreiber_t::gescheitert() const {
    std::lock_guard<std::mutex> l(mutex_);
    return gescheitert_;
}

long TestposSchreiber_t::geschrieben() const {
    std::lock_guard<std::mutex> l(mutex_);
    return geschrieben_;
}

long TestposSchreiber_t::wiederholt() const {
    std::lock_guard<std::mutex> l(mutex_);
    return wiederholtZahl_;
}

void TestposSchreiber_t::beginne(long partie) {
    std::lock_guard<std::mutex> l(mutex_);
    // Merely naming the entry creates it, with `gesampelt` false, which keeps the game from being
    // written before `beende`.
    partien_[partie];
}

void TestposSchreiber_t::wiederholung(long partie, int ergebnis, std::uint64_t schluessel) {
    char text[48];
    std::snprintf(text, sizeof text, "%3d %llu\n", ergebnis, static_cast<unsigned long long>(schluessel));
    std::lock_guard<std::mutex> l(mutex_);
    partien_[partie].wiederholungen += text;
}

void TestposSchreiber_t::auftrag(long partie) {
    std::lock_guard<std::mutex> l(mutex_);
    // Called before the job goes to the pool, so a quick worker cannot bring `offen` below zero.
    ++partien_[partie].offen;
}

void TestposSchreiber_t::beende(long partie) {
    std::lock_guard<std::mutex> l(mutex_);
    // From here on the last job to end releases the game. If no job is open any more, or none was
    // ever handed out, this call does so itself.
    partien_[partie].gesampelt = true;
    schreibeFertige();
}

// Jobs end in any order, so the line is stored with its index and sorted later. The call that
// completes the oldest game may write several: if game 7 was done before game 6, the end of game 6
// writes both. The lock is held during the writing, so the sampler and the other workers wait.
void TestposSchreiber_t::fertig(long partie, int index, std::string zeile) {
    std::lock_guard<std::mutex> l(mutex_);
    Partie_t_& p = partien_[partie];
    --p.offen;
    if (!zeile.empty())
        p.zeilen.emplace_back(index, std::move(zeile));
    schreibeFertige();
}

void TestposSchreiber_t::schreibeFertige() {
    // Games in order, each once all of it is done: results, repeats, then
    // the configuration that names it.
    while (!gescheitert_ && !partien_.empty()) {
        auto it = partien_.begin();
        Partie_t_& p = it->second;
        // The map is ordered by game number, so an unfinished first game holds back all later
        // ones. This keeps the single number in the configuration sufficient to describe what has
        // been written.
        if (!p.gesampelt || p.offen > 0)
            return;
        // A game without any lines is dropped without touching the files. The configuration may
        // then name an earlier game, and a resumed run just reads the dropped one again.
        if (!p.zeilen.empty() || !p.wiederholungen.empty()) {
            std::sort(p.zeilen.begin(), p.zeilen.end());
            for (const auto& [index, zeile] : p.zeilen)
                ergebnisse_->schreibe(zeile);
            if (!ergebnisse_->festschreiben()) {
                std::fprintf(stderr, "%s\n", ergebnisse_->meldung().c_str());
                gescheitert_ = true;
                return;
            }
            wiederholt_->schreibe(p.wiederholungen);
            // If a later step fails, what was appended before it has to be taken back. A run
            // resumed from the old configuration would otherwise find this game's positions in the
            // results file and count them as repeats of themselves.
            if (!wiederholt_->festschreiben()) {
                std::fprintf(stderr, "%s\n", wiederholt_->meldung().c_str());
                (void)ergebnisse_->widerrufe();
                gescheitert_ = true;
                return;
            }
            if (!schreibeKonfiguration(it->first)) {
                (void)ergebnisse_->widerrufe();
                (void)wiederholt_->widerrufe();
                gescheitert_ = true;
                return;
            }
            geschrieben_ += long(p.zeilen.size());
            wiederholtZahl_ += long(std::count(p.wiederholungen.begin(), p.wiederholungen.end(), '\n'));
        }
        // Erasing is final: sampling is over and no job is open, so no later call names this game.
        partien_.erase(it);
    }
}

bool TestposSchreiber_t::schreibeKonfiguration(long partie) {
    // Game `partie` (counted from 1) is done: a resumed run skips the first
    // `partie` games, which the file says as "partie - 1".
    k_.partieNummer = partie - 1;
    Dateischreiber_t f(konfDatei_);
    // All five lines are written anew, the thread count as corrected on reading: a file of four
    // lines gains a fifth with 32.
    f.formatiere("%s\n%ld\n%s\n%s\n%d\n", k_.ergebnisDatei.c_str(), k_.partieNummer, k_.pgnDatei.c_str(),
                 k_.wiederholDatei.c_str(), k_.threads);
    if (f.schliesse())
        return true;
    std::fprintf(stderr, "%s\n", f.meldung().c_str());
    return false;
}

// ---- the generator run -------------------------------------------------------

bool testposLauf(const char* konfDatei, const TestposEinstellung_t& e, TestposStatistik_t* statistik) {
    TestposStatistik_t eigene;
    TestposStatistik_t& st = statistik ? *statistik : eigene;
    st = TestposStatistik_t{};

    // 1. Configuration, and outputs that cannot destroy an input.
    TestposKonfiguration_t k;
    if (!liesTestposKonfiguration(konfDatei, k))
        return false;
    st.threads = k.threads;
    if (!ausgabeTauglich(k.ergebnisDatei, "results", {k.pgnDatei, konfDatei, k.wiederholDatei}) ||
        !ausgabeTauglich(k.wiederholDatei, "repeat", {k.pgnDatei, konfDatei, k.ergebnisDatei}))
        return false;

    // 2. The searcher of the quiescence scores.
    Suche_t ruheSucher;

    // 3. Positions already in the results file.
    std::set<std::uint64_t> bekannt;
    // A file that cannot be opened here means no known positions, which is the normal case on a
    // first run.
    if (std::FILE* f = std::fopen(k.ergebnisDatei.c_str(), "r")) {
        std::string zeile;
        bool zuLang = false;
        for (long nummer = 1; liesZeile(f, zeile, &zuLang); ++nummer) {
            Partie_t p;
            Knoteninfo_t ki;
            if (!zuLang && stellungAusZeile(zeile, p, ki))
                bekannt.insert(ki.schluessel);
            else
                meldeZeile(k.ergebnisDatei.c_str(), nummer);
        }
        std::fclose(f);
    }

    // 4. The PGN file. The games of earlier runs are skipped, their samples
    // drawn again (no search) so the known positions are those an
    // uninterrupted run would know.
    PgnLeser_t leser;
    if (!leser.oeffne(k.pgnDatei.c_str()))
        return false;
    std::vector<Zug> zuege;
    int ergebnisCode = ErgebnisAnderes;
    std::string fen;
    long nummer = 0;  // games read
    // `nummer` counts every game the reader delivers, also those dropped later for their length or
    // result. It seeds the sampling and marks the place to resume, so the order of games in the
    // PGN file must not change between runs.
    const auto naechste = [&] {
        if (e.partienGrenze > 0 && nummer >= e.partienGrenze)
            return false;
        if (!leser.liesGefiltertePartie(zuege, nullptr, &ergebnisCode, &fen, nullptr, nullptr, -1))
            return false;
        ++nummer;
        return true;
    };
    // Both the replay and the real run ask this test, so they agree on which games are sampled.
    const auto genommen = [&] {
        return ergebnisCode != ErgebnisAnderes && zuege.size() >= std::size_t(TestposMinZuege);
    };
    // With -1 no game is skipped; with 0 the loop reads one game and stops at nummer = 1. The
    // results file alone would not do as a source of known positions, as it lacks those dropped
    // for their quiescence or draw score.
    while (nummer <= k.partieNummer && naechste())
        if (genommen())
            sampleePartie(zuege, fen, nummer,
                          [&](const Partie_t&, const Knoteninfo_t& ki) { bekannt.insert(ki.schluessel); });

    // 5. Output files.
    std::fprintf(stderr, "<%s>\n", k.wiederholDatei.c_str());
    TestposSchreiber_t schreiber(konfDatei, k);
    if (!schreiber.bereit())
        return false;
    // Relaxed order is enough for a plain counter that is read only after the pool has ended.
    std::atomic<long> gesucht{0};

    {
        // 6. Workers.
        Auftragspool_t<TestposAuftrag_t> pool(TestposAuftraege, k.threads, [&](TestposAuftrag_t& a) {
            sucheAuftrag(a, e, schreiber);
            gesucht.fetch_add(1, std::memory_order_relaxed);
        });

        while (!schreiber.gescheitert() && naechste()) {
            // Dropped games are begun and ended as well; they have no lines and leave the map as
            // soon as their turn comes.
            schreiber.beginne(nummer);
            if (genommen()) {
                std::fprintf(e.protokoll, "<%s>: Partie %6ld\n", k.ergebnisDatei.c_str(), nummer);
                std::fflush(e.protokoll);
                int index = 0;
                sampleePartie(zuege, fen, nummer, [&](const Partie_t& partie, const Knoteninfo_t& ki) {
                    const int ergebnis = ergebnisAmZug(ergebnisCode, partie.stellung.amZug);
                    // The key is entered before the quiescence score is checked, so a position
                    // rejected there is known from then on and its next occurrence becomes a
                    // repeat line. The merge ignores such lines, because no results line has their
                    // key. Only this thread uses `bekannt`, so it needs no lock.
                    if (!bekannt.insert(ki.schluessel).second) {
                        ++st.wiederholt;
                        schreiber.wiederholung(nummer, ergebnis, ki.schluessel);
                        return;
                    }
                    const int ruhe = e.ruhewert ? e.ruhewert(partie) : ruheSucher.ruhewert(partie);
                    if (ruhe < TestposRuheMin || ruhe > TestposRuheMax) {
                        ++st.ruheVerworfen;
                        return;
                    }
                    // Records are used again and again, so every field must be set anew. The index
                    // grows only for positions that become jobs.
                    TestposAuftrag_t& a = pool.nimmFrei();
                    a.partie = partie;
                    a.index = index++;
                    a.ergebnisCode = ergebnisCode;
                    a.ergebnis = ergebnis;
                    a.ruhe = ruhe;
                    a.partieNummer = nummer;
                    schreiber.auftrag(nummer);
                    pool.reiche(a);
                });
            }
            schreiber.beende(nummer);
        }
        // The pool's destructor waits for every job and ends the workers.
    }

    st.partien = nummer;
    st.gesucht = gesucht.load(std::memory_order_relaxed);
    st.geschrieben = schreiber.geschrieben();
    if (schreiber.gescheitert()) {
        std::fprintf(stderr, "testpos: run stopped after a write error; the configuration names the last whole game written\n");
        return false;
    }
    // A bad game ends the run early; the reader has said where.
    return leser.ok();
}

// ---- the merge -----------------------------------------------------------------

bool testposZusammenfuehren(const char* wiederholDatei, const char* ergebnisDatei, const char* ausgabeDatei) {
    struct Zaehler_t {
        long anzahl = 0;
        long summe = 0;
    };
    // Sum and number of the repeated results for each hash key.
    std::map<std::uint64_t, Zaehler_t> wiederholt;
    std::FILE* w = std::fopen(wiederholDatei, "r");
    if (!w) {
        std::fprintf(stderr, "testpos: cannot open repeat file %s\n", wiederholDatei);
        return false;
    }
    std::string zeile;
    bool zuLang = false;
    for (long nummer = 1; liesZeile(w, zeile, &zuLang); ++nummer) {
        long ergebnis = 0;
        unsigned long long schluessel = 0;
        if (zuLang || std::sscanf(zeile.c_str(), "%ld %llu", &ergebnis, &schluessel) != 2) {
            std::fprintf(stderr, "testpos: %s line %ld: expected a result and a key, line skipped\n",
                         wiederholDatei, nummer);
            continue;
        }
        Zaehler_t& z = wiederholt[schluessel];
        ++z.anzahl;
        z.summe += ergebnis;
    }
    // liesZeile returns false for a read error as well as at the end of the file. Only ferror
    // tells them apart, and it must be asked before the file is closed.
    const bool wiederholFehler = std::ferror(w) != 0;
    std::fclose(w);
    if (wiederholFehler) {
        std::fprintf(stderr, "testpos: error reading %s\n", wiederholDatei);
        return false;
    }
    // This must come before the output is opened, or an input given as output could be overwritten
    // before it is read.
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
    Dateischreiber_t aus(ausgabeDatei);
    if (!aus.offen()) {
        std::fclose(ein);
        std::fprintf(stderr, "%s\n", aus.meldung().c_str());
        return false;
    }
    for (long nummer = 1; liesZeile(ein, zeile, &zuLang); ++nummer) {
        Partie_t p;
        Knoteninfo_t ki;
        long ruhe = 0, wert = 0, ergebnis = 0;
        // The three numbers can be read without fixed widths because the score limits leave a
        // blank in front of each column.
        if (zuLang || !stellungAusZeile(zeile, p, ki) ||
            std::sscanf(zeile.c_str(), "%ld%ld%ld", &ruhe, &wert, &ergebnis) != 3) {
            meldeZeile(ergebnisDatei, nummer);
            continue;
        }
        // Without repeats the counts stay 0, and the line gets its own result and 1 occurrence.
        // With a result of 1 and repeats of 1, 0 and -1, the sum is 0 + 1 = 1 and the number 3 + 1
        // = 4.
        Zaehler_t z;
        if (const auto it = wiederholt.find(ki.schluessel); it != wiederholt.end())
            z = it->second;
        aus.formatiere("%8ld%8ld%8ld%8ld %s\n", ruhe, wert, z.summe + ergebnis, z.anzahl + 1,
                       zeile.c_str() + TestposFenSpalte);
    }
    const bool lesefehler = std::ferror(ein) != 0;
    std::fclose(ein);
    if (lesefehler) {
        // Given up instead of closed normally, since an output made from a partly read input would
        // look complete.
        aus.verwerfe();
        std::fprintf(stderr, "testpos: error reading %s\n", ergebnisDatei);
        return false;
    }
    if (!aus.schliesse()) {
        std::fprintf(stderr, "%s\n", aus.meldung().c_str());
        return false;
    }
    return true;
}

int fuehreAusTestpos(int argc, char** argv) {
    // argv[1] is the mode itself, so 3 arguments mean one file name and 5 mean three. Any other
    // number returns 1 without a message.
    if (argc == 3)
        return testposLauf(argv[2]) ? 0 : 1;
    if (argc == 5)
        return testposZusammenfuehren(argv[2], argv[3], argv[4]) ? 0 : 1;
    return 1;
}
