#pragma once
// Material values by piece count, shared by the evaluation and the search's
// capture pruning.

// Value of `anzahl` pieces of type `typ` (pawn..queen) together.
[[nodiscard]] int materialNachAnzahl(int typ, int anzahl);
