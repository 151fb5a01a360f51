#pragma once
// A failed check in a fuzz target: name it on stderr and abort, so libFuzzer
// keeps the input that caused it.
#include <cstdio>
#include <cstdlib>

#define PRUEFE(bedingung)                                                                      \
    do {                                                                                       \
        if (!(bedingung)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #bedingung); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (0)
