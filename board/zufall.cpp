#include "board/zufall.h"

#include <ctime>

// The xorshift part alone; the congruential word is advanced by naechste32.
void Zufall_t::xorshift() {
    const std::uint32_t t = x_ ^ (x_ << 11);
    x_ = y_;
    y_ = z_;
    z_ = w_;
    w_ = w_ ^ (w_ >> 19) ^ t ^ (t >> 8);
}

void Zufall_t::saeen(std::uint32_t seed) {
    if (seed == 0)
        seed = static_cast<std::uint32_t>(std::time(nullptr));
    const std::uint32_t y0 = seed ^ 0xd9ea5670u ^ (seed >> 19);
    const std::uint32_t z0 = y0 ^ 0x30fc0d82u ^ (y0 >> 19);
    const std::uint32_t w0 = z0 ^ 0xeebb381bu ^ (z0 >> 19);
    x_ = seed;
    y_ = y0;
    z_ = z0;
    w_ = w0;
    // Warm-up: nearby seeds start from nearly equal words.
    for (int i = 0; i < 5; ++i)
        xorshift();
    c_ = 420692546u - 2061779359u * seed;
}

std::uint32_t Zufall_t::naechste32() {
    c_ = c_ * 56789u + 33333u;
    xorshift();
    return w_ + c_;
}

std::uint64_t Zufall_t::naechste64() {
    const std::uint64_t niedrig = naechste32();
    const std::uint64_t hoch = naechste32();
    return niedrig | (hoch << 32);
}

std::uint32_t Zufall_t::bereich(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t breite = b - a + 1;
    // Width 0 means the whole 32-bit range; a modulus of 0 would trap.
    if (breite == 0)
        return a + naechste32();
    return a + naechste32() % breite;
}

double Zufall_t::reellGeschlossen(double a, double b) {
    return a + (b - a) * (naechste32() / 4294967295.0);
}

double Zufall_t::reellHalboffen(double a, double b) {
    return a + (b - a) * (naechste32() * (1.0 / 4294967296.0));
}

Zufall_t& zufall() {
    static Zufall_t generator(0);
    return generator;
}
