#pragma once
// A small fully connected feed-forward network of doubles: tanh on every
// hidden layer, a linear output layer, read from and written to a text of
// numbers. Owned by whoever builds it (the time network by the main
// searcher); not shared between threads while in use.
#include <istream>
#include <ostream>
#include <vector>

class Neuronetz_t {
public:
    Neuronetz_t() = default;
    virtual ~Neuronetz_t() = default;
    Neuronetz_t(const Neuronetz_t&) = default;
    Neuronetz_t& operator=(const Neuronetz_t&) = default;

    // Text: L; the input count and the L layer sizes; then per layer, per
    // neuron its bias and one weight per output of the previous layer. Line
    // breaks do not matter. Resizes to what it reads; checks nothing (callers
    // that read files test the stream themselves).
    bool liesText(std::istream& ein);
    // Sizes the activation store to the weights; must follow every liesText.
    void bereite();
    void schreibeText(std::ostream& aus) const;
    // Inputs in eingaben() first; returns the output layer.
    const std::vector<double>& vorwaerts();

    std::vector<double>& eingaben() { return aktivierung_[0]; }
    int schichten() const { return int(gewichte_.size()); }

    // [layer][neuron][0] bias, [1..] weights of the previous layer's outputs.
    std::vector<std::vector<std::vector<double>>> gewichte_;
    // [0] the inputs, [i] the outputs of layer i.
    std::vector<std::vector<double>> aktivierung_{1};
};
