#pragma once
// Batch backpropagation of the squared error of a network's single output,
// with one adaptive step size and one remembered direction per weight (a
// sign-based scheme in the manner of resilient propagation) and a small
// pseudo-random factor in the step changes. Built for one training run of a
// network it does not own, which keeps the new weights; the random state
// starts afresh with every run, so equal runs give equal weights. Used on
// one thread.
#include <vector>

#include "timenet/neuronetz.h"

constexpr double SchrittStart = 1e-7;
constexpr double SchrittMin = 1e-11;
constexpr double SchrittMax = 0.05;
constexpr double GewichtMax = 19.9999;  // weights are clamped to +-this

class Backpropnetz_t {
public:
    // One record per weight of `netz`; the network must outlive this object
    // and keep its sizes while it is trained.
    explicit Backpropnetz_t(Neuronetz_t& netz);
    virtual ~Backpropnetz_t() = default;

    // Per weight, parallel to the network's weight lists.
    struct Gewichtsdaten_t {
        double gradient = 0;  // accumulated target - output terms: points downhill
        double richtung = 1;
        double schritt = SchrittStart;
        double vorigerSchritt = SchrittStart;
    };

    // Before each sample: clears the error sums.
    void neuesBeispiel();
    // After the forward pass of a sample: the output neuron's delta.
    void ausgabeFehler(double ziel);
    // Back-propagates through the hidden layers, last to first.
    void rueckwaerts();
    // Once per pass over all samples: moves every weight.
    void schritt();

    // 0 or 1: a Weyl sequence plus a logistic map.
    [[nodiscard]] int zufallsBit();

    std::vector<std::vector<std::vector<Gewichtsdaten_t>>> daten_;  // [layer][neuron][weight]

private:
    double weyl_ = 0.4;
    double logistisch_ = 0.1234;
    static constexpr double WeylSchritt = 0.6180339887498949;
    std::vector<std::vector<double>> fehlerSumme_;  // [layer][neuron] back-propagated error sums
    Neuronetz_t* netz_;
    std::vector<std::vector<double>>* aktivierung_;  // the network's activation store
};
