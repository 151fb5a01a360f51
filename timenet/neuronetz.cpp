#include "timenet/neuronetz.h"

#include <cmath>

bool Neuronetz_t::liesText(std::istream& ein) {
    int l = 0;
    ein >> l;
    if (l < 0)
        l = 0;
    std::vector<int> groessen(std::size_t(l) + 1, 0);
    for (int& g : groessen) {
        ein >> g;
        if (g < 0)
            g = 0;
    }
    gewichte_.resize(std::size_t(l));
    for (int i = 0; i < l; ++i) {
        gewichte_[i].resize(std::size_t(groessen[i + 1]));
        for (std::vector<double>& neuron : gewichte_[i]) {
            neuron.resize(std::size_t(groessen[i]) + 1, 0.0);
            for (double& w : neuron)
                ein >> w;
        }
    }
    return true;
}

void Neuronetz_t::bereite() {
    const std::size_t l = gewichte_.size();
    aktivierung_.resize(l + 1);
    std::size_t eingaenge = 0;
    if (l > 0 && !gewichte_[0].empty())
        eingaenge = gewichte_[0][0].size() - 1;
    aktivierung_[0].assign(eingaenge, 0.0);
    for (std::size_t i = 0; i < l; ++i)
        aktivierung_[i + 1].assign(gewichte_[i].size(), 0.0);
}

void Neuronetz_t::schreibeText(std::ostream& aus) const {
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
