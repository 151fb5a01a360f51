#pragma once
// The PGN, book and memory readers take file names: a fuzz target writes each
// input to one scratch file per process and hands over its name. Scratch
// files live in one folder per process under the fuzz build folder, removed
// with its contents when the target ends normally.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "../tests/scratch_ordner.h"

inline const std::string& schreibeFuzzDatei(const char* art, const std::uint8_t* daten, std::size_t groesse) {
    static const std::string pfad = scratchOrdner(FUZZ_BUILD_DIR) + "/" + art;
    std::FILE* f = std::fopen(pfad.c_str(), "wb");
    if (f) {
        std::fwrite(daten, 1, groesse, f);
        std::fclose(f);
    }
    return pfad;
}
