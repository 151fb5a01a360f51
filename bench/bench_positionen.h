#pragma once
// The bench lives in the engine library, so that "engine bench", the bench
// program and the tests run the same code.
#include "tools/bench.h"
