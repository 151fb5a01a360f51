/*
 * Turns two root-search records into sixteen inputs, runs the network on them and derives the time
 * factor, and collects the log lines used for training. zeitFaktor takes the network output or a
 * fixed factor, depending on iteration and node count. Zeitlog_t holds a line back until the next
 * iteration, because its last number, the changed flag, is known only then. The order of the
 * inputs is shared by the stored weights and the log text, so changing it makes both useless.
 */
#include "timenet/zeitnetz.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>

// 16 inputs, hidden layers of 5 and 3 tanh neurons, one linear output,
// trained by scripts/train-timenet.sh (1000 passes) on 2023 time-log lines of
// 60 games at 3+0.03 and 8+0.08 (self-play, Toga II, Glaurung); on 480
// held-back lines its error is 0.356 against 0.394 for the constant 0.08.
const char* const ZeitnetzText =
    "3 \n"
    "16 5 3 1 \n"
    "-1.26571 -1.07468 6.44253 9.35709 10.4243 -1.52482 -10.8879 -7.19994 5.61569 0.0270549 13.6745 -5.11679 -7.2989 4.0949 3.78257 -16.2621 -3.54799 \n"
    "0.488832 2.59547 1.54376 0.113275 1.69432 -1.11925 -1.79623 -5.38621 -1.23498 -19.9999 -1.35372 1.72304 -2.23134 -10.096 -2.85051 -2.74143 -0.382369 \n"
    "-0.175837 -1.74534 -0.525028 -19.9999 -0.382945 0.81998 1.155 6.6579 -3.71401 6.37951 0.924454 -1.7077 -2.43498 -0.173928 0.0990291 -0.198481 19.9999 \n"
    "-0.000589128 0.200154 0.022571 0.346478 0.0865816 -0.0757979 -0.662214 -0.645162 0.381747 0.150483 0.18077 0.160132 0.208416 0.672234 -0.0677399 0.967277 0.114767 \n"
    "1.29188 14.3133 19.9999 8.02751 -2.0323 0.1009 -10.2573 -8.67988 0.329272 8.08664 2.38591 0.284645 0.00960319 0.926536 -3.69314 -4.58851 14.4777 \n"
    "-0.0738388 -0.60712 -0.463811 0.518481 1.45345 -0.0992275 \n"
    "-0.0675663 -1.09713 -0.323184 0.061075 0.346273 -0.135366 \n"
    "-0.073171 -0.113386 -0.411622 -0.0759191 1.06703 -0.599908 \n"
    "0.388734 -0.333092 -0.0655312 -0.349772 \n";

Zeitnetz_t::Zeitnetz_t() {
    std::istringstream ein(ZeitnetzText);
    const bool gelesen = liesText(ein);
    // liesText also returns true for a text that ends early, so the stream state is tested as
    // well.
    assert(gelesen && !ein.fail());
    (void)gelesen;
    bereite();
}

Zeitnetz_t::Zeitnetz_t(int ersteVerborgene) {
    assert(ersteVerborgene >= 1 && ersteVerborgene <= NetzMaxNeuronen);
    const int groessen[] = {ZeitEingaben, ersteVerborgene, 3, 1};
    gewichte_.resize(3);
    for (std::size_t i = 0; i < 3; ++i)
        gewichte_[i].assign(std::size_t(groessen[i + 1]), std::vector<double>(std::size_t(groessen[i]) + 1, 0.0));
    bereite();
}

bool Zeitnetz_t::passt(const Neuronetz_t& netz) {
    const auto& g = netz.gewichte_;
    // The first neuron has 17 weights, 16 inputs and the bias; two weight layers mean at least one
    // hidden layer.
    return g.size() >= 2 && g[0].size() >= 1 && g[0][0].size() == std::size_t(ZeitEingaben) + 1 && g.back().size() == 1;
}

double Zeitnetz_t::faktor(const double merkmale[ZeitEingaben]) {
    std::vector<double>& e = eingaben();
    for (std::size_t i = 0; i < e.size() && i < std::size_t(ZeitEingaben); ++i)
        e[i] = merkmale[i];
    return vorwaerts()[0];
}

namespace {

// Expected score of a position with evaluation s (tenths of a centipawn).
double erwartung(int s) {
    // An evaluation of 0 gives 0.5, 1000 gives about 0.65 and -1000 about 0.35, so large
    // evaluations level off.
    return 1.0 / (1.0 + std::pow(10.0, -0.11 * s / 400.0));
}

}  // namespace

void zeitEingaben(const Zeitmerkmale_t& j, const Zeitmerkmale_t& v, double e[ZeitEingaben]) {
    // With no nodes counted the divisor becomes 1, which keeps the shares below defined.
    const double c = j.knotenGesamt > 0 ? double(j.knotenGesamt) : 1.0;
    e[0] = j.geaendert[0];
    e[1] = j.geaendert[1];
    e[2] = j.geaendert[2];
    e[3] = gleicherZug(j.pv[1], v.pv[1]);
    e[4] = gleicherZug(j.pv[2], v.pv[2]);
    e[5] = gleicherZug(v.pv[3], j.pv[1]);
    e[6] = gleicherZug(j.pv[3], v.pv[1]);
    e[7] = j.imSchach;
    e[8] = j.taktisch;
    e[9] = j.wurzelzuege / 40.0;
    e[10] = j.bedroht * 0.5;
    // The previous count as a share of both: 10000 nodes before and 30000 now give 0.25.
    e[11] = double(v.knotenGesamt) / (c + double(v.knotenGesamt));
    e[12] = double(j.knotenBester) / c;
    e[13] = double(j.knotenGroesster) / c;
    e[14] = double(j.knotenZweiter) / c;
    // A rise of the evaluation from 0 to 1000 gives 15 * 0.153, about 2.3.
    e[15] = 15.0 * (erwartung(j.wert) - erwartung(v.wert));
}

std::string merkmalText(const double e[ZeitEingaben]) {
    std::ostringstream aus;
    for (int i = 0; i < ZeitEingaben; ++i)
        aus << e[i] << ' ';
    return aus.str();
}

void liesMerkmalText(const std::string& text, double e[ZeitEingaben]) {
    std::istringstream ein(text);
    for (int i = 0; i < ZeitEingaben; ++i) {
        // Once the stream has failed, >> leaves its target untouched, so this 0 is what a missing
        // number becomes.
        e[i] = 0;
        ein >> e[i];
    }
}

double zeitFaktor(int n, std::int64_t knoten, bool eroeffnung, double netzAusgabe) {
    // Both limits are strict: iteration 1 or exactly 5000 nodes still gets a fixed factor. Above
    // them an output of 0.005 is raised to 0.02, but in the opening it becomes 0.075 and stays.
    if (n > 1 && knoten > ZeitNetzKnoten) {
        const double f = netzAusgabe + (eroeffnung ? ZeitZuschlagEroeffnung : 0.0);
        return f < ZeitFaktorMin ? ZeitFaktorMin : f;
    }
    return eroeffnung ? ZeitFaktorEroeffnung : ZeitFaktorNormal;
}

void Zeitlog_t::neueSuche() {
    offen_.clear();
    start_ = anzahl_ = 0;
    ausgabe_ = ZeitFaktorNormal;
}

void Zeitlog_t::iteration(bool geaendert, const std::string& zeile, std::int64_t knoten) {
    if (!offen_.empty()) {
        std::ostringstream aus;
        // No separator is put after offen_, so the line handed in must end in a blank, as
        // merkmalText leaves it. Sixteen features, the output and the flag make the 18 numbers the
        // trainer expects.
        aus << offen_ << ausgabe_ << ' ' << (geaendert ? 1 : 0);
        if (anzahl_ < 3) {
            fenster_[(start_ + anzahl_) % 3] = aus.str();
            ++anzahl_;
        } else {
            // start_ is the oldest line. After a, b and c, line d overwrites slot 0 and start_
            // becomes 1, so zeile(0) is b.
            fenster_[start_] = aus.str();
            start_ = (start_ + 1) % 3;
        }
        offen_.clear();
    }
    // Runs after the completion above, or the new line would be finished with its own iteration's
    // flag. A line still pending when the search ends is never written.
    if (!zeile.empty() && knoten > ZeitLogKnoten)
        offen_ = zeile;
}

bool Zeitlog_t::schreibe(const char* datei) const {
    std::ofstream aus(datei, std::ios::app);
    if (!aus)
        return false;
    for (int i = 0; i < anzahl_; ++i)
        aus << zeile(i) << '\n';
    return bool(aus);
}

// Only the first "%p" is replaced. On false, ergebnis is left untouched.
bool expandiereLogName(const char* name, char* ergebnis, int groesse) {
    const char* p = std::strstr(name, "%p");
    if (!p || groesse <= 0)
        return false;
    char zahl[24];
    std::snprintf(zahl, sizeof zahl, "%d", int(getpid()));
    std::string text(name, std::size_t(p - name));
    text += zahl;
    text += p + 2;
    // Leaves room for the terminator: with groesse 10 at most 9 characters are copied.
    const std::size_t n = std::min<std::size_t>(text.size(), std::min<std::size_t>(256, std::size_t(groesse - 1)));
    std::memcpy(ergebnis, text.data(), n);
    ergebnis[n] = 0;
    return true;
}
