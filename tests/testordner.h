#pragma once
// Scratch space of the test programs: one folder per test process under the
// tests' build folder (TEST_BUILD_DIR), removed with everything in it when
// the program ends, so a test run leaves nothing behind, and nothing outside
// the build folder at all.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

// The folder, made at the first call; every test of the program shares it.
inline const std::string& testOrdner() {
    struct Ordner_t {
        std::string pfad;
        Ordner_t() {
            std::string muster = std::string(TEST_BUILD_DIR) + "/scratch-XXXXXX";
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

// A fresh empty folder inside it, for tests that need a folder of their own.
inline std::string neuerTestOrdner(const char* name) {
    std::string muster = testOrdner() + "/" + name + "-XXXXXX";
    if (!mkdtemp(muster.data())) {
        std::perror(muster.c_str());
        std::abort();
    }
    return muster;
}

// An unnamed read-write file in the folder, gone when closed: tmpfile(), but
// under the build folder.
inline std::FILE* testDatei() {
    std::string muster = testOrdner() + "/datei-XXXXXX";
    const int fd = mkstemp(muster.data());
    if (fd < 0)
        return nullptr;
    unlink(muster.c_str());
    return fdopen(fd, "w+");
}
