#pragma once
// The trainer behind the UCI command "time": a time network being trained
// and the samples loaded from time logs. Owned by the UCI interpreter, which
// creates it on first use and destroys it with "time delete"; runs on the
// input thread and never touches the network the searcher uses. Its replies
// are "info string" lines on standard error.
#include <array>
#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <vector>

#include "timenet/zeitnetz.h"

constexpr int ZeitnetzStandardNeuronen = 5;     // first hidden layer of a new network
constexpr std::int64_t ZeitnetzStandardDurchgaenge = 1000;
constexpr int ZeitnetzMeldeAbstand = 500;       // passes between progress lines
constexpr double ZeitnetzKeinFehler = 9.9;      // error reported when nothing was trained
constexpr std::size_t ZeitLogZeileMax = 4096;    // characters of a time-log line; longer ones are skipped

class ZeitnetzTrainer_t {
public:
    // The 16 inputs, then the target (1: the best move changed in the next iteration).
    using Beispiel_t = std::array<double, ZeitEingaben + 1>;

    explicit ZeitnetzTrainer_t(std::ostream& meldungen);
    virtual ~ZeitnetzTrainer_t() = default;

    // A new network with `ersteVerborgene` neurons in its first hidden layer,
    // all weights 0; the samples stay. False (with a message, nothing
    // changed) unless 1..1000.
    bool initialisiere(std::int64_t ersteVerborgene);
    // Appends the samples of a time log: one per line of exactly 18 finite
    // numbers (16 features, the output that was in force, the target);
    // every other line is skipped and counted. Reports "N samples added, M
    // lines skipped"; false when the file cannot be read.
    bool fuegeHinzu(const char* datei, long* hinzu = nullptr, long* uebersprungen = nullptr);
    // `durchgaenge` passes of batch training; returns the error of the last
    // pass (the root of the mean squared error), 9.9 when n < 1 and a
    // negative value when there are no samples (nothing is changed then).
    // `stop` ends the training between two passes.
    double lerne(std::int64_t durchgaenge, const std::atomic<bool>* stop = nullptr);
    // Replaces the network by a time network read from `datei`; anything but
    // a complete network of 16 inputs, one output and at least one hidden
    // layer leaves it unchanged.
    bool lies(const char* datei);
    bool schreibe(const char* datei) const;

    Zeitnetz_t& netz() { return netz_; }
    const std::vector<Beispiel_t>& beispiele() const { return beispiele_; }

private:
    std::ostream& meldungen_;
    Zeitnetz_t netz_{ZeitnetzStandardNeuronen};
    std::vector<Beispiel_t> beispiele_;
};

// One line of a time log as a sample; false unless it holds exactly 18
// finite decimal numbers.
[[nodiscard]] bool liesBeispielZeile(const char* zeile, ZeitnetzTrainer_t::Beispiel_t& b);

// The whole "time ..." command line: the first word is the sub-command, the
// rest of the line after it (and its number, if it takes one) the argument,
// so file names may hold blanks and key words. `trainer` is the
// interpreter's slot (created and destroyed here); messages go to
// `meldungen`; `stop` ends a running "learn" and keeps a queued command
// from running.
void zeitBefehl(const char* zeile, std::unique_ptr<ZeitnetzTrainer_t>& trainer, std::ostream& meldungen,
                const std::atomic<bool>* stop = nullptr);
