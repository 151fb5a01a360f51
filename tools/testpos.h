#pragma once
// The test-position generator ("--Testpos"): walks through the games of a PGN
// file, samples positions at random intervals, scores each new one with a
// quiescence search (main thread) and a search of several million nodes
// (worker threads), and appends one line per position to the results file:
// "%8ld%8ld%3d %s" with the quiescence score, the search score, the game
// result from the side to move's view (1, 0, -1) and the FEN, which therefore
// starts at character 20. A position seen before is not searched again; its
// result goes to the repeat file as "%3d %lu" with the hash key. After every
// game whose positions are all written the configuration file is rewritten
// with its number, so an interrupted run continues after it. Sampling draws
// from a generator seeded by the game's number, so a game samples the same
// positions whether the run started before it or resumed at it.
//
// The merge ("--Testpos" repeat results output) adds the repeat file's
// counts to each results line.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "board/dateien.h"
#include "board/partie.h"

constexpr int TestposAuftraege = 32;     // job records; also the default and largest thread count
constexpr int TestposFenSpalte = 20;     // the FEN's first character in a results line
constexpr int TestposRuheMin = -199999;  // quiescence scores outside these bounds are not searched
constexpr int TestposRuheMax = 200000;
constexpr int TestposWertMax = 200000;   // search scores are limited to +-this
constexpr int TestposHash = 10;          // MB per worker searcher
constexpr int TestposMinZuege = 30;      // shorter games are dropped
constexpr int TestposMinSteine = 6;      // positions with fewer pieces end sampling in their game
constexpr int TestposMaxHistorie = 20;   // so does a history longer than this
constexpr std::size_t TestposZeileMax = 1000;  // characters of a line read back; longer ones are skipped

// The configuration file, one value per line.
struct TestposKonfiguration_t {
    std::string ergebnisDatei;
    long partieNummer = -1;  // the first partieNummer + 1 games are skipped
    std::string pgnDatei;
    std::string wiederholDatei;
    int threads = TestposAuftraege;  // clamped to 1..TestposAuftraege
};

// False with a message on the error stream when the file cannot be read,
// has fewer than four lines or no game number on the second.
[[nodiscard]] bool liesTestposKonfiguration(const char* datei, TestposKonfiguration_t& k);

// Writes what a run found, one whole game at a time and in game order, and
// keeps the configuration file in step: a game's results and repeat lines
// are appended (and flushed to disk) once every position sampled in it has
// been searched, then the configuration is rewritten with that game's
// number. An interrupted run so holds only whole games, and the
// configuration names the last of them: a resumed run loses and repeats
// nothing. Shared by the sampler and the workers under one lock.
class TestposSchreiber_t {
public:
    // Opens the results and repeat files for appending; `bereit` says whether
    // that worked (with the message on the error stream when not).
    TestposSchreiber_t(std::string konfDatei, const TestposKonfiguration_t& k);
    [[nodiscard]] bool bereit() const;

    // The sampler: game `partie` begins; a repeat line; a job of the game
    // handed out (its index within the game); the game is fully sampled.
    void beginne(long partie);
    void wiederholung(long partie, int ergebnis, std::uint64_t schluessel);
    void auftrag(long partie);
    void beende(long partie);
    // A worker: the job `index` of game `partie` has ended with this results
    // line (empty: nothing to write).
    void fertig(long partie, int index, std::string zeile);

    // A write failed: the run must stop (reported once on the error stream).
    [[nodiscard]] bool gescheitert() const;
    long geschrieben() const;
    long wiederholt() const;

private:
    struct Partie_t_ {
        int offen = 0;           // jobs handed out and not yet ended
        bool gesampelt = false;  // the sampler is done with it
        std::vector<std::pair<int, std::string>> zeilen;  // results by index
        std::string wiederholungen;
    };
    void schreibeFertige();  // mutex_ held
    bool schreibeKonfiguration(long partie);

    const std::string konfDatei_;
    TestposKonfiguration_t k_;
    mutable std::mutex mutex_;  // guards everything below
    std::unique_ptr<Dateischreiber_t> ergebnisse_, wiederholt_;
    std::map<long, Partie_t_> partien_;
    long geschrieben_ = 0;
    long wiederholtZahl_ = 0;
    bool gescheitert_ = false;
};

// Settings of a run. The defaults are the command-line mode's; the tests
// shrink the search and may replace the quiescence score.
struct TestposEinstellung_t {
    std::int64_t suchZeit = 25000000;  // own time of the search in node-count mode, nodes
    int movestogo = 4;
    std::FILE* protokoll = stdout;     // the "Partie" lines
    std::function<int(const Partie_t&)> ruhewert;  // null: the quiescence search
    long partienGrenze = 0;  // > 0: stop after this many games of the file, as an interrupted run
};

// What a run did, for the tests.
struct TestposStatistik_t {
    long partien = 0;      // games read, skipped ones included
    long wiederholt = 0;   // repeat file lines
    long ruheVerworfen = 0;  // quiescence score out of bounds
    long gesucht = 0;      // positions searched
    long geschrieben = 0;  // results lines
    int threads = 0;       // worker threads used
};

// The generator run on a configuration file. False when the configuration
// or the PGN file cannot be read, a file name is unfit (a folder, or the
// results or repeat file naming the PGN, the configuration or each other), a
// bad game ends the run early, or a write fails (reported on the error
// stream; the whole games written before stay).
[[nodiscard]] bool testposLauf(const char* konfigDatei, const TestposEinstellung_t& e = {},
                               TestposStatistik_t* statistik = nullptr);

// The merge: every results line with its repeat counts added, as
// "%8ld%8ld%8ld%8ld %s": quiescence score, search score, sum of the results
// and number of occurrences, FEN. False when a file cannot be opened or the
// output cannot be written.
[[nodiscard]] bool testposZusammenfuehren(const char* wiederholDatei, const char* ergebnisDatei,
                                          const char* ausgabeDatei);

// "--Testpos" config, or "--Testpos" repeat results output. Exit status 0,
// 1 when the run or the merge could not be done.
int fuehreAusTestpos(int argc, char** argv);
