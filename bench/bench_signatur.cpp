// make bench: the bench signature, exactly as "engine bench" prints it (the
// same code): the nodes of each position, the time and, as the last line,
// "N nodes M nps" with N the bench signature. Takes the same optional
// arguments DEPTH and HASH.
#include "tools/bench.h"

int main(int argc, char** argv) {
    return laufeBench(argc - 1, argv + 1);
}
