#pragma once
// The PGN, book and memory readers take file names: a fuzz target writes each
// input to one scratch file per process and hands over its name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline const std::string& schreibeFuzzDatei(const char* art, const std::uint8_t* daten, std::size_t groesse) {
    static const std::string pfad = "/tmp/brindlex_" + std::string(art) + "_" + std::to_string(getpid());
    std::FILE* f = std::fopen(pfad.c_str(), "wb");
    if (f) {
        std::fwrite(daten, 1, groesse, f);
        std::fclose(f);
    }
    return pfad;
}
