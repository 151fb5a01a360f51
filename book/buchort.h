#pragma once
// Where the engine finds its book file. A GUI may start the engine in any
// working directory, so a relative name that is not there is looked for
// beside the executable and then in the installed data folder, which
// "make install" puts at ../share/games/brindlex from the executable's
// folder (PREFIX/bin/brindlex reads PREFIX/share/games/brindlex). Derived
// from the executable's own path, an installed tree can be moved as a whole.
#include <string>
#include <vector>

// The places tried for `name`, in order: the name itself, then (for a
// relative name only) the two folders above.
std::vector<std::string> buchOrte(const char* name);

// The first place of `buchOrte` that can be opened for reading; the name as
// given when none can.
std::string findeBuchdatei(const char* name);
