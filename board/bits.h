#pragma once
// Bit count and bit scan. Two builds from one source: the default one uses
// tables (De Bruijn scan, 16-bit population table) and runs on any x86-64;
// with BRINDLEX_POPCNT the processor's popcnt/bsf instructions are used.
// Both give identical results for every non-zero input.
#include <cstdint>

namespace bits {

extern std::uint8_t PopTabelle[65536];  // entry i = popcount(i), filled at start-up
extern std::int8_t DeBruijnTabelle[64]; // lowest bit index by De Bruijn multiplication

constexpr std::uint64_t DeBruijn = 0x218a7a392dd9abfULL;

#ifdef BRINDLEX_POPCNT
inline int lsb(std::uint64_t b) { return __builtin_ctzll(b); }
inline int popcount(std::uint64_t b) { return __builtin_popcountll(b); }
#else
inline int lsb(std::uint64_t b) { return DeBruijnTabelle[((b & (0 - b)) * DeBruijn) >> 58]; }
inline int popcount(std::uint64_t b) {
    return PopTabelle[b & 0xffff] + PopTabelle[(b >> 16) & 0xffff] + PopTabelle[(b >> 32) & 0xffff] +
           PopTabelle[b >> 48];
}
#endif

// Vertical mirror of a whole board: byte reversal.
inline std::uint64_t spiegele(std::uint64_t b) { return __builtin_bswap64(b); }

}  // namespace bits
