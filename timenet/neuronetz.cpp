/*
 * Reads a network from text, runs it forward and writes it back, with gewichte_ as the only record
 * of its shape. liesText replaces the weights alone, so bereite has to resize aktivierung_ before
 * vorwaerts indexes it. vorwaerts fills that store layer by layer and leaves it in place for
 * backpropagation to read.
 */
#include "timenet/neuronetz.h"

#include <cmath>
#include <utility>

bool Neuronetz_t::liesText(std::istream& ein) {
    // Sizes are checked before anything is allocated, and the weights go into
    // a new list, so a bad text leaves the network as it was.
    int l = 0;
    if (!(ein >> l) || l < 1 || l > NetzMaxSchichten)
        return false;
    int groessen[NetzMaxSchichten + 1];
    for (int i = 0; i <= l; ++i)
        if (!(ein >> groessen[i]) || groessen[i] < 1 || groessen[i] > NetzMaxNeuronen)
            return false;
    std::vector<std::vector<std::vector<double>>> neu(static_cast<std::size_t>(l));
    for (int i = 0; i < l; ++i) {
        // One extra weight per neuron holds the bias: sizes 16 5 3 1 give 5 neurons of 17 weights,
        // 3 of 6 and 1 of 4.
        neu[i].assign(std::size_t(groessen[i + 1]), std::vector<double>(std::size_t(groessen[i]) + 1, 0.0));
        for (std::vector<double>& neuron : neu[i])
            for (double& w : neuron)
                ein >> w;
    }
    gewichte_ = std::move(neu);
    return true;
}

void Neuronetz_t::bereite() {
    const std::size_t l = gewichte_.size();
    aktivierung_.resize(l + 1);
    std::size_t eingaenge = 0;
    // The input count is not stored; it is the first neuron's weight count less the bias, 17 - 1 =
    // 16.
    if (l > 0 && !gewichte_[0].empty())
        eingaenge = gewichte_[0][0].size() - 1;
    aktivierung_[0].assign(eingaenge, 0.0);
    for (std::size_t i = 0; i < l; ++i)
        aktivierung_[i + 1].assign(gewichte_[i].size(), 0.0);
}

void Neuronetz_t::schreibeText(std::ostream& aus) const {
    // Numbers go out in the stream's precision, six significant digits by default, so weights read
    // back may be rounded.
    aus << gewichte_.size() << " \n";
    std::size_t eingaenge = 0;
    if (!gewichte_.empty() && !gewichte_[0].empty())
        eingaenge = gewichte_[0][0].size() - 1;
    aus << eingaenge << ' ';
    for (const auto& schicht : gewichte_)
        aus << schicht.size() << ' ';
    aus << '\n';
    for (const auto& schicht : gewichte_) {
        for (const std::vector<double>& neuron : schicht) {
            for (double w : neuron)
                aus << w << ' ';
            aus << '\n';
        }
    }
}

const std::vector<double>& Neuronetz_t::vorwaerts() {
    const std::size_t l = gewichte_.size();
    for (std::size_t i = 0; i < l; ++i) {
        const std::vector<double>& ein = aktivierung_[i];
        std::vector<double>& aus = aktivierung_[i + 1];
        for (std::size_t j = 0; j < gewichte_[i].size(); ++j) {
            const std::vector<double>& w = gewichte_[i][j];
            double a = w[0];
            for (std::size_t k = 1; k < w.size() && k - 1 < ein.size(); ++k)
                a += w[k] * ein[k - 1];
            aus[j] = i + 1 < l ? std::tanh(a) : a;
        }
    }
    return aktivierung_[l];
}
