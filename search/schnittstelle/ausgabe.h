#pragma once
// The output: everything the engine tells the outside world during and after a
// search. The search and the interpreters call these operations with numbers
// and moves; the implementations turn them into protocol text.
//
// Owned by the start-up, shared by the input thread and the search threads:
// each line is formatted in the caller's thread and written whole under the
// output's mutex.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "board/stellung.h"
#include "board/zug.h"

struct Option_t;
struct Suchgrenzen_t;

constexpr int AusgabeZeileMax = 1000;  // characters of one formatted line

// "%16.0f" fields pad with blanks; protocol lines carry single blanks only.
void verdichteLeer(char* text);

// " score cp N" or " score mate N" for a score in tenths of a centipawn.
// Mate only for real mate distances: bitbase wins near +-200000 print as cp.
void scoreText(int score, char* puffer, int groesse);

class Ausgabe_t {
public:
    explicit Ausgabe_t(std::FILE* ziel = stdout) : ziel_(ziel) {}
    virtual bool istStumm() const { return stumm.load(std::memory_order_relaxed); }
    virtual ~Ausgabe_t() = default;

    // One whole line (without line end), flushed at once.
    virtual void schreibeZeile(const char* text);
    // Error reports; silent under UCI.
    virtual void fehler(const char* meldung, const char* detail = nullptr);
    virtual void fehler2(const char* meldung, const char* detail = nullptr);
    // Depths arrive counted from 0; times in ms.
    virtual void iterationsStatistik(int tiefe, int selTiefe, std::int64_t zeit, std::int64_t knoten, int hashfull,
                                     std::int64_t tbhits) = 0;
    // A ponder move of kind 0 is not printed.
    virtual void besterZug(const Stellung_t& s, Zug bester, Zug ponder) = 0;
    virtual void aktuellerZug(const Stellung_t& s, Zug z, int nummer, int hashfull) = 0;
    virtual void hauptvariante(const Stellung_t& s, const Zug* zuege, int anzahl, int score, int alpha, int beta,
                               int tiefe, int selTiefe, std::int64_t zeit, std::int64_t knoten, int hashfull,
                               std::int64_t tbhits, bool unterdrueckt) = 0;
    virtual void multiPvZeile(const Stellung_t& s, const Zug* zuege, int anzahl, int nummer, int score,
                              int tiefe) = 0;

    // Set by "quit" in the input thread, polled by the search thread.
    std::atomic<bool> stumm{false};
    std::uint8_t merker = 0;  // cleared at construction; free for the protocol outputs

protected:
    std::FILE* ziel_;
    std::mutex mutex_;  // keeps lines of several threads whole
};

// UCI text. The constructor writes the identification, the option list of the
// given table and "uciok".
class UciAusgabe_t : public Ausgabe_t {
public:
    explicit UciAusgabe_t(const Option_t* tabelle, std::FILE* ziel = stdout);
    void iterationsStatistik(int tiefe, int selTiefe, std::int64_t zeit, std::int64_t knoten, int hashfull,
                             std::int64_t tbhits) override;
    void besterZug(const Stellung_t& s, Zug bester, Zug ponder) override;
    void aktuellerZug(const Stellung_t& s, Zug z, int nummer, int hashfull) override;
    void hauptvariante(const Stellung_t& s, const Zug* zuege, int anzahl, int score, int alpha, int beta, int tiefe,
                       int selTiefe, std::int64_t zeit, std::int64_t knoten, int hashfull, std::int64_t tbhits,
                       bool unterdrueckt) override;
    void multiPvZeile(const Stellung_t& s, const Zug* zuege, int anzahl, int nummer, int score,
                      int tiefe) override;
};

// "ucitest": one timing line per search (count, this search's time, total,
// geometric mean, in seconds) and nothing else.
class UciTestausgabe_t : public Ausgabe_t {
public:
    explicit UciTestausgabe_t(const Suchgrenzen_t& grenzen, std::FILE* ziel = stdout)
        : Ausgabe_t(ziel), grenzen_(grenzen) {}
    void iterationsStatistik(int, int, std::int64_t, std::int64_t, int, std::int64_t) override {}
    void besterZug(const Stellung_t& s, Zug bester, Zug ponder) override;
    void aktuellerZug(const Stellung_t&, Zug, int, int) override {}
    void hauptvariante(const Stellung_t&, const Zug*, int, int, int, int, int, int, std::int64_t, std::int64_t, int,
                       std::int64_t, bool) override {}
    void multiPvZeile(const Stellung_t&, const Zug*, int, int, int, int) override {}

private:
    int suchen_ = 0;
    double gesamtZeit_ = 0;  // s
    double summeLog_ = 0;    // sum of ln(search time in s)
    const Suchgrenzen_t& grenzen_;
};

// Writes nothing; keeps the last result for the test tools.
class TestAusgabe_t : public Ausgabe_t {
public:
    void schreibeZeile(const char*) override {}
    void iterationsStatistik(int, int, std::int64_t, std::int64_t, int, std::int64_t) override {}
    void besterZug(const Stellung_t&, Zug z, Zug) override { bester = z; }
    void aktuellerZug(const Stellung_t&, Zug, int, int) override {}
    void hauptvariante(const Stellung_t&, const Zug* zuege, int anzahl, int score, int, int, int, int, std::int64_t,
                       std::int64_t, int, std::int64_t, bool) override {
        ersterPvZug = anzahl > 0 ? zuege[0] : 0;
        letzterScore = score;
    }
    void multiPvZeile(const Stellung_t&, const Zug*, int, int, int, int) override {}

    // Written by the search thread; read after the search has finished.
    Zug bester = 0;
    Zug ersterPvZug = 0;
    int letzterScore = 0;
};
