#pragma once
// The bitbase file format and its block codec.
//
// File layout (little-endian, no header):
//
// | part    | size      | content                                          |
// |---------|-----------|--------------------------------------------------|
// | index   | 5 B bytes | per block: offset (u32), length code c           |
// | data    | variable  | distinct stored blocks, in order of first write  |
// | padding | 3 bytes   | zeros, only when there is data                   |
//
// B = N / 4096 blocks of 512 bytes. An entry whose bytes 1-3 are 0xff is a
// uniform block of 512 copies of its byte 0. Code 0: 512 raw bytes; 1..124:
// exactly c compressed bytes; 125..253: 3c - 250 .. 3c - 248 bytes (the
// reader reads 3c - 248). Codes 254 and 255 are never written and are corrupt.
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int BitbaseBlockBytes = 512;
constexpr int BitbaseBlockBits = 4096;
constexpr int BitbaseEintragBytes = 5;
constexpr int BitbaseMaxGepackt = 511;  // longest compressed block that is stored

// Decodes one block from `laenge` bytes. False on any decoding error,
// including a token that needs bytes beyond `laenge` or output beyond 512.
// With `spur` set, writes the token trace of the explanation dump there.
[[nodiscard]] bool dekodiereBlock(const std::uint8_t* ein, std::size_t laenge, std::uint8_t* aus,
                                  std::FILE* spur = nullptr);

// Encodes 512 bytes into `aus` (room for at least 512 bytes); returns the
// compressed length, or 512 when the block does not get shorter.
int kodiereBlock(const std::uint8_t* ein, std::uint8_t* aus);

// Length code of a compressed length 1 <= e <= 511, and the number of bytes
// the reader takes for a code (0 for the corrupt codes 254, 255).
constexpr int laengenCode(int e) { return e <= 125 ? e : (e - 125) / 3 + 125; }
constexpr int leseLaenge(int c) { return c == 0 ? 512 : c <= 124 ? c : c <= 253 ? 3 * c - 248 : 0; }

// Writes the file from the creation's state table (2 bits per index, four
// per byte; state 3 = win, 0 = free bit, 1 and 2 = no win). Overwrites the
// table. False, with a message on standard error, when the file cannot be
// written or an offset does not fit the 32-bit field. `threads` encode the
// blocks; the file is the same for any number.
[[nodiscard]] bool schreibeBitbase(const char* dateiname, std::uint8_t* zustaende, std::uint64_t bytes,
                                   int threads = 1);

// The 512 stored bytes of one block chosen from the lower bounds (bits that
// must be 1) and upper bounds (bits that may be 1): free bits are filled so
// that the block compresses well. Exposed for the tests.
void fuelleFreieBits(std::uint8_t* unten, const std::uint8_t* oben);
