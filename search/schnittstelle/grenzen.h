#pragma once
// The search-limits record: turns the parameters of a "go" command into a
// start time, three time limits, node limits and a depth limit, and answers
// the search's questions whether a limit has been reached.
//
// Owned by the start-up; written by the input thread before a search starts
// (never during one), read by the search threads and by the "ucitest" output.
// Times in ms; in node-count mode node counts stand in for elapsed ms, so runs
// are reproducible. With a clock no limit exceeds the time left minus a
// safety margin (`UhrReserve`).
#include <cstdint>

constexpr std::int64_t UnbegrenzteZeit = 0x007f0000ffff0000LL;    // ms
constexpr std::int64_t UnbegrenzteKnoten = 0x7fff0000ffff0000LL;
constexpr std::int32_t KeineTiefenGrenze = 1000;                 // plies
// Kept back from the time left for the pipe and the best move's way out: a
// few ms, or a quarter of the time left when that is less.
constexpr std::int64_t UhrReserve = 10;                          // ms

struct Suchparameter_t {
    bool ponder = false;  // accepted, not used by the limits
    bool uhr = false;     // the own clock was given, even as 0 or less
    std::int64_t eigeneZeit = 0;
    std::int64_t eigenesInkrement = 0;
    std::int64_t movestogo = 0;
    std::int64_t tiefe = 0;
    std::int64_t knoten = 0;
    std::int64_t matt = 0;
    std::int64_t movetime = 0;
    bool infinite = false;
    bool knotenModus = false;
};

struct Suchgrenzen_t {
    std::int64_t startzeit = 0;
    std::int64_t basiszeit = UnbegrenzteZeit;
    std::int64_t weicheGrenze = UnbegrenzteZeit;
    std::int64_t harteGrenze = UnbegrenzteZeit;
    std::int64_t knotenGrenze = UnbegrenzteKnoten;
    std::int64_t harteKnotenGrenze = UnbegrenzteKnoten;
    std::int32_t tiefenGrenze = KeineTiefenGrenze;  // last iteration number allowed
    std::uint8_t knotenModus = 0;

    void setze(const Suchparameter_t& p);

    // Elapsed ms since the start, or the node count in node-count mode.
    [[nodiscard]] std::int64_t vergangen(std::int64_t knoten) const;
    [[nodiscard]] bool weicheGrenzeErreicht(std::int64_t knoten) const;
    [[nodiscard]] bool harteGrenzeErreicht(std::int64_t knoten) const;
    // May iteration `tiefe` start? `x` measures how unsettled the last
    // iterations were (larger: more time is worth spending).
    [[nodiscard]] bool naechsteIteration(std::int64_t knoten, int tiefe, double x) const;

    // A steady clock in ms: only differences mean anything.
    static std::int64_t jetzt();
};
