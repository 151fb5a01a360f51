#pragma once
// The explanation dump: a text file that shows every index entry of a bitbase
// file and the token-by-token decoding of every distinct stored block.
#include <cstdint>
#include <cstdio>

// Dumps the bitbase file `ein` of a name with N indices into `aus`. Corrupt
// entries and blocks show as error lines; the dump goes on.
void erklaereBitbase(std::FILE* ein, std::FILE* aus, std::uint64_t n);
