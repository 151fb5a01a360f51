#pragma once
// The PGN, book and memory readers take file names: a fuzz target writes each
// input to one scratch file per process and hands over its name. Scratch
// files live in one folder per process under the fuzz build folder, removed
// with its contents when the target ends normally.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

inline const std::string& fuzzOrdner() {
    struct Ordner_t {
        std::string pfad;
        Ordner_t() {
            std::string muster = std::string(FUZZ_BUILD_DIR) + "/scratch-XXXXXX";
            if (!mkdtemp(muster.data())) {
                std::perror(muster.c_str());
                std::abort();
            }
            pfad = muster;
        }
        ~Ordner_t() {
            std::error_code fehler;
            std::filesystem::remove_all(pfad, fehler);
        }
    };
    static const Ordner_t ordner;
    return ordner.pfad;
}

inline const std::string& schreibeFuzzDatei(const char* art, const std::uint8_t* daten, std::size_t groesse) {
    static const std::string pfad = fuzzOrdner() + "/" + art;
    std::FILE* f = std::fopen(pfad.c_str(), "wb");
    if (f) {
        std::fwrite(daten, 1, groesse, f);
        std::fclose(f);
    }
    return pfad;
}
