#pragma once
// Time allocation: the time network estimates after every iteration, from
// sixteen features of the root search, how unsettled the search still is; the
// driver turns that into the factor of the next-iteration test. The same
// features, completed by what the next iteration did, go to the time log
// ("TimeLogfile") from which the network is trained.
//
// Owned by the main searcher; used only on its thread, once per iteration.
#include <cstdint>
#include <string>

#include "board/zug.h"
#include "timenet/neuronetz.h"

// State of the root search after one iteration. Two per search (this
// iteration, the previous one), both zeroed at search start.
struct Zeitmerkmale_t {
    std::uint8_t geaendert[3] = {0, 0, 0};  // best move changed: this, previous, the one before
    std::uint8_t imSchach = 0;
    std::uint8_t taktisch = 0;
    std::int32_t wurzelzuege = 0;
    std::int32_t bedroht = 0;  // threatened opponent pieces
    std::int64_t knotenBester = 0, knotenGroesster = 0, knotenZweiter = 0, knotenGesamt = 0;
    Zug pv[4] = {0, 0, 0, 0};
    std::int32_t wert = 0;
};

constexpr int ZeitEingaben = 16;
constexpr double ZeitFaktorNormal = 0.08;
constexpr double ZeitFaktorEroeffnung = 0.15;
constexpr double ZeitZuschlagEroeffnung = 0.07;
constexpr double ZeitFaktorMin = 0.02;
constexpr std::int64_t ZeitNetzKnoten = 5000;   // the network is asked only above this
constexpr std::int64_t ZeitLogKnoten = 29999;   // a log line is kept only above this

// The network text stored in the program.
extern const char* const ZeitnetzText;

class Zeitnetz_t : public Neuronetz_t {
public:
    Zeitnetz_t();  // from ZeitnetzText
    // 16 inputs, `ersteVerborgene` (1..1000) and 3 tanh neurons, one linear
    // output; every weight 0.
    explicit Zeitnetz_t(int ersteVerborgene);
    // True when `netz` can serve as a time network: 16 inputs, one output and
    // at least one hidden layer.
    [[nodiscard]] static bool passt(const Neuronetz_t& netz);
    [[nodiscard]] double faktor(const double merkmale[ZeitEingaben]);
};

// The sixteen inputs from this iteration's and the previous iteration's records.
void zeitEingaben(const Zeitmerkmale_t& jetzt, const Zeitmerkmale_t& vorher, double e[ZeitEingaben]);
// The inputs as log text (default stream format, each followed by a blank)
// and read back from it, so the network sees what the log holds.
std::string merkmalText(const double e[ZeitEingaben]);
void liesMerkmalText(const std::string& text, double e[ZeitEingaben]);

// Factor after iteration n: the network output (plus the opening bonus, at
// least 0.02) once n > 1 and more than 5000 nodes; else the fixed factors.
[[nodiscard]] double zeitFaktor(int n, std::int64_t knoten, bool eroeffnung, double netzAusgabe);

// The log lines of one search: one pending line, and a window of the three
// most recent completed ones.
class Zeitlog_t {
public:
    void neueSuche();
    // After iteration n: completes the pending line with the network output
    // in force after it and the changed flag of this iteration; then, when the
    // network was asked (`zeile` non-empty), keeps `zeile` pending if the
    // search has more than 29999 nodes.
    void iteration(bool geaendert, const std::string& zeile, std::int64_t knoten);
    // The output in force after this iteration (0.08 when none was computed).
    void setzeAusgabe(double ausgabe) { ausgabe_ = ausgabe; }
    // Appends the window to `datei`; false when it cannot be opened.
    bool schreibe(const char* datei) const;

    int zeilen() const { return anzahl_; }
    const std::string& zeile(int i) const { return fenster_[(start_ + i) % 3]; }

private:
    std::string offen_;  // pending line, empty when none
    std::string fenster_[3];
    int start_ = 0, anzahl_ = 0;
    double ausgabe_ = ZeitFaktorNormal;
};

// "%p" in a log file name becomes the process id (the result cut to 256
// characters). False when the name has no "%p".
bool expandiereLogName(const char* name, char* ergebnis, int groesse);
