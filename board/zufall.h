#pragma once
// The random generator: xorshift combined with a 32-bit linear congruential
// generator. One global instance (zufall()), created on first use and seeded
// from the clock; used only by the thread that draws (no lock).
#include <cstdint>

class Zufall_t {
public:
    explicit Zufall_t(std::uint32_t seed = 0) { saeen(seed); }
    void saeen(std::uint32_t seed);  // 0: the current time in seconds
    std::uint32_t naechste32();
    std::uint64_t naechste64();
    std::uint32_t bereich(std::uint32_t a, std::uint32_t b);  // a + next mod (b - a + 1)
    double reellGeschlossen(double a, double b);  // [a, b]
    double reellHalboffen(double a, double b);    // [a, b)

private:
    void xorshift();
    std::uint32_t c_, x_, y_, z_, w_;
};

Zufall_t& zufall();
