#pragma once
// The test-position generator ("--Testpos"): walks through the games of a PGN
// file, samples positions at random intervals, scores each new one with a
// quiescence search (main thread) and a search of several million nodes
// (worker threads), and appends one line per position to the results file:
// "%8ld%8ld%3d %s" with the quiescence score, the search score, the game
// result from the side to move's view (1, 0, -1) and the FEN, which therefore
// starts at character 20. A position seen before is not searched again; its
// result goes to the repeat file as "%3d %lu" with the hash key. After every
// written line the configuration file is rewritten with the largest game
// number written so far, so an interrupted run continues from it.
//
// The merge ("--Testpos" repeat results output) adds the repeat file's
// counts to each results line.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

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

// Writes the results lines and keeps the configuration file in step with
// them. Shared by the workers: one lock around the line and the rewrite, so
// lines never interleave and the file names the largest game written.
class TestposSchreiber_t {
public:
    // `ergebnisse` may be null (the results file could not be opened): then
    // nothing is written and the configuration is left alone.
    TestposSchreiber_t(std::string konfigDatei, const TestposKonfiguration_t& k, std::FILE* ergebnisse);
    void schreibe(long ruhe, long wert, int ergebnis, const char* fen, long partieNummer);
    long geschrieben() const;

private:
    void schreibeKonfiguration();

    const std::string konfigDatei_;
    TestposKonfiguration_t k_;  // partieNummer: the largest game written so far
    std::FILE* ergebnisse_;
    mutable std::mutex mutex_;  // guards everything above and below
    long geschrieben_ = 0;
    bool konfigFehlerGemeldet_ = false;
};

// Settings of a run. The defaults are the command-line mode's; the tests
// shrink the search and may replace the quiescence score.
struct TestposEinstellung_t {
    std::int64_t suchZeit = 25000000;  // own time of the search in node-count mode, nodes
    int movestogo = 4;
    std::FILE* protokoll = stdout;     // the "Partie" lines
    std::function<int(const Partie_t&)> ruhewert;  // null: the quiescence search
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
// or the PGN file cannot be read, or a bad game ends the run early (reported
// on the error stream; what was written before stays).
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
