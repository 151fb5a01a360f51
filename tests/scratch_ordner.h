#pragma once
// One scratch folder per process under a build folder, made at the first call
// and removed with everything in it when the program ends normally. The test
// programs and the fuzz targets keep their scratch files there, so a run
// leaves nothing behind, and nothing outside the build folder at all.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// `basis` is the build folder; every call in one program passes the same.
inline const std::string& scratchOrdner(const char* basis) {
    struct Ordner_t {
        std::string pfad;
        explicit Ordner_t(const char* basis) {
            std::string muster = std::string(basis) + "/scratch-XXXXXX";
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
    static const Ordner_t ordner(basis);
    return ordner.pfad;
}
