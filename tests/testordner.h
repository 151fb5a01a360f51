#pragma once
// Scratch space of the test programs: one folder per test process under the
// tests' build folder (TEST_BUILD_DIR), removed with everything in it when
// the program ends, so a test run leaves nothing behind, and nothing outside
// the build folder at all.
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "scratch_ordner.h"

// The folder, made at the first call; every test of the program shares it.
inline const std::string& testOrdner() { return scratchOrdner(TEST_BUILD_DIR); }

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
