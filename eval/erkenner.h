#pragma once
// Endgame recognizers: special knowledge for positions of at most six pieces.
#include "board/stellung.h"

struct Erkennung_t {
    int art;   // 0 nothing known, 1 add `wert` to the evaluation, 2 `wert` is the evaluation
    int wert;  // side to move's view, tenths of a centipawn
};

[[nodiscard]] Erkennung_t endspielErkenner(const Stellung_t& s);
