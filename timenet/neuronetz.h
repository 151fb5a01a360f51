#pragma once
// A small fully connected feed-forward network of doubles: tanh on every
// hidden layer, a linear output layer, read from and written to a text of
// numbers. Owned by whoever builds it (the time network by the main
// searcher); not shared between threads while in use.
#include <istream>
#include <ostream>
#include <vector>

constexpr int NetzMaxSchichten = 8;    // weight layers a network text may have
constexpr int NetzMaxNeuronen = 1000;  // inputs or neurons of one layer

class Neuronetz_t {
public:
    Neuronetz_t() = default;
    virtual ~Neuronetz_t() = default;
    Neuronetz_t(const Neuronetz_t&) = default;
    Neuronetz_t& operator=(const Neuronetz_t&) = default;

    // Text: L; the input count and the L layer sizes; then per layer, per
    // neuron its bias and one weight per output of the previous layer. Line
    // breaks do not matter. False, with the network unchanged, unless
    // 1 <= L <= 8 and every size is 1..1000; otherwise resizes to what it
    // reads. A text that ends early leaves the missing weights 0 (callers
    // that read files test the stream themselves).
    [[nodiscard]] bool liesText(std::istream& ein);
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
