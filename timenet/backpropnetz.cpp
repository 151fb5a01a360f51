/*
 * Turns the activations left by a forward pass into one summed gradient per weight and, once per
 * pass over the samples, moves the weights by their own step sizes. For each sample neuesBeispiel
 * empties the error sums, ausgabeFehler starts from the fresh output, and rueckwaerts carries the
 * error down. Skipping the clearing would mix the errors of two samples. schritt uses the
 * gradients up and zeroes them for the next pass.
 */
#include "timenet/backpropnetz.h"

#include <algorithm>
#include <cmath>

Backpropnetz_t::Backpropnetz_t(Neuronetz_t& netz) : netz_(&netz), aktivierung_(&netz.aktivierung_) {
    const auto& g = netz.gewichte_;
    daten_.resize(g.size());
    fehlerSumme_.resize(g.size());
    for (std::size_t i = 0; i < g.size(); ++i) {
        daten_[i].resize(g[i].size());
        for (std::size_t j = 0; j < g[i].size(); ++j)
            daten_[i][j].assign(g[i][j].size(), Gewichtsdaten_t{});
        fehlerSumme_[i].assign(g[i].size(), 0.0);
    }
}

void Backpropnetz_t::neuesBeispiel() {
    for (std::vector<double>& summen : fehlerSumme_)
        std::fill(summen.begin(), summen.end(), 0.0);
}

namespace {

// One neuron of layer i with error term `delta`: its gradients, and the
// error sums of the layer below unless that layer is the input.
void verteile(const std::vector<double>& w, const std::vector<double>& ein, double delta,
              std::vector<Backpropnetz_t::Gewichtsdaten_t>& daten, std::vector<double>* unten) {
    // The bias has a constant input of 1, so its gradient is delta itself.
    daten[0].gradient += delta;
    for (std::size_t k = 1; k < w.size(); ++k) {
        daten[k].gradient += ein[k - 1] * delta;
        if (unten)
            (*unten)[k - 1] += w[k] * delta;
    }
}

}  // namespace

void Backpropnetz_t::ausgabeFehler(double ziel) {
    const std::size_t l = netz_->gewichte_.size();
    if (l == 0)
        return;
    const std::size_t i = l - 1;
    const double delta = ziel - (*aktivierung_)[l][0];
    verteile(netz_->gewichte_[i][0], (*aktivierung_)[i], delta, daten_[i][0], i > 0 ? &fehlerSumme_[i - 1] : nullptr);
}

void Backpropnetz_t::rueckwaerts() {
    const std::size_t l = netz_->gewichte_.size();
    if (l == 0)
        return;
    // Starts at the last hidden layer, l - 2, so three weight layers give i = 1, then 0. By then
    // the layer above has added all its shares to fehlerSumme_[i].
    for (std::size_t i = l - 1; i-- > 0;) {
        const std::vector<double>& aus = (*aktivierung_)[i + 1];
        for (std::size_t j = 0; j < netz_->gewichte_[i].size(); ++j) {
            // tanh' = 1 - out^2, floored at 0.001 so saturated neurons still learn.
            const double delta = (1.001 - aus[j] * aus[j]) * fehlerSumme_[i][j];
            verteile(netz_->gewichte_[i][j], (*aktivierung_)[i], delta, daten_[i][j],
                     i > 0 ? &fehlerSumme_[i - 1] : nullptr);
        }
    }
}

int Backpropnetz_t::zufallsBit() {
    weyl_ += WeylSchritt;
    if (weyl_ >= 1.0)
        weyl_ -= 1.0;
    // The result is at most 3.99 / 4 = 0.9975 and weyl_ is below 1, so the floor of their sum is 0
    // or 1.
    logistisch_ = 3.99 * logistisch_ * (1.0 - logistisch_);
    return int(std::floor(weyl_ + logistisch_));
}

void Backpropnetz_t::schritt() {
    for (std::size_t i = 0; i < daten_.size(); ++i) {
        for (std::size_t j = 0; j < daten_[i].size(); ++j) {
            std::vector<double>& w = netz_->gewichte_[i][j];
            for (std::size_t k = 0; k < w.size(); ++k) {
                Gewichtsdaten_t& d = daten_[i][j][k];
                const int bit = zufallsBit();
                double neu;
                // While gradient and direction agree, the step grows by 1.16 or 1.24; otherwise
                // the direction turns and the step shrinks to 0.45 or 0.55. A gradient of 0 takes
                // the second branch, so even an all-zero network moves, and the random bit makes
                // its neurons differ.
                if (d.gradient * d.richtung > 0) {
                    neu = std::min(SchrittMax, (1.16 + 0.08 * bit) * d.schritt);
                } else {
                    d.richtung = -d.richtung;
                    neu = std::max(SchrittMin, (0.45 + 0.1 * bit) * d.schritt);
                }
                d.vorigerSchritt = d.schritt;
                d.schritt = neu;
                d.gradient = 0;
                w[k] += neu * d.richtung;
                if (w[k] > GewichtMax) {
                    w[k] = GewichtMax;
                    d.schritt = SchrittMin;
                } else if (w[k] < -GewichtMax) {
                    w[k] = -GewichtMax;
                    d.schritt = SchrittMin;
                }
            }
        }
    }
}
