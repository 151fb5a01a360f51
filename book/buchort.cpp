/*
 * Builds candidate paths from the /proc link to the running executable, then tests each by opening
 * it for reading and closing it again. The caller gets a path, not an open file.
 */
#include "book/buchort.h"

#include <unistd.h>

#include <cstdio>

namespace {

// The folder of the running executable with a trailing '/', or "" when the
// system does not tell.
std::string programmOrdner() {
    char pfad[4096];
    // readlink writes no terminating zero, so its return value n is the text's length.
    const ssize_t n = readlink("/proc/self/exe", pfad, sizeof pfad - 1);
    if (n <= 0)
        return "";
    const std::string text(pfad, std::size_t(n));
    const std::size_t schraeg = text.find_last_of('/');
    return schraeg == std::string::npos ? "" : text.substr(0, schraeg + 1);
}

bool lesbar(const std::string& pfad) {
    std::FILE* f = std::fopen(pfad.c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

}  // namespace

std::vector<std::string> buchOrte(const char* name) {
    std::vector<std::string> orte{name};
    // An empty name joined to a folder would name the folder itself, which fopen can open for
    // reading.
    if (!name[0] || name[0] == '/')
        return orte;
    const std::string ordner = programmOrdner();
    if (ordner.empty())
        return orte;
    orte.push_back(ordner + name);
    orte.push_back(ordner + "../share/games/brindlex/" + name);
    return orte;
}

std::string findeBuchdatei(const char* name) {
    for (const std::string& ort : buchOrte(name))
        if (lesbar(ort))
            return ort;
    return name;
}
