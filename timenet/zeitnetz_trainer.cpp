/*
 * Trains a time network on time-log lines and runs the text commands that control this. zeitBefehl
 * checks a command's arguments before it creates or changes a trainer, then hands the work on.
 * fuegeHinzu collects samples, lerne runs them through the network and back, and lies and schreibe
 * move the network between file and memory. Samples and network are separate state: init and read
 * replace the network but keep the samples, while delete drops both.
 */
#include "timenet/zeitnetz_trainer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>

#include "board/dateien.h"
#include "timenet/backpropnetz.h"

namespace {

// False, with a message, unless a first hidden layer of `n` neurons can be built.
bool neuronenZahlGut(std::int64_t n, std::ostream& meldungen) {
    if (n >= 1 && n <= NetzMaxNeuronen)
        return true;
    meldungen << "info string init needs 1 to " << NetzMaxNeuronen << " neurons, not " << n << std::endl;
    return false;
}

}  // namespace

ZeitnetzTrainer_t::ZeitnetzTrainer_t(std::ostream& meldungen) : meldungen_(meldungen) {}

bool ZeitnetzTrainer_t::initialisiere(std::int64_t ersteVerborgene) {
    // The range is checked on the 64-bit value, before the cast to int could turn a huge number
    // into a small valid one.
    if (!neuronenZahlGut(ersteVerborgene, meldungen_))
        return false;
    netz_ = Zeitnetz_t(int(ersteVerborgene));
    return true;
}

// Adds to the samples already held. Both counters are optional and are zeroed first, so they hold
// 0 after a failed open.
bool ZeitnetzTrainer_t::fuegeHinzu(const char* datei, long* hinzu, long* uebersprungen) {
    long neu = 0, falsch = 0;
    if (hinzu)
        *hinzu = 0;
    if (uebersprungen)
        *uebersprungen = 0;
    std::FILE* ein = std::fopen(datei, "r");
    if (!ein) {
        if (errno == ENOENT)
            meldungen_ << "info string file not found: " << datei << std::endl;
        else
            meldungen_ << "info string time add: cannot read " << datei << ": " << std::strerror(errno) << std::endl;
        return false;
    }
    struct stat info;
    // On POSIX systems fopen can open a folder for reading and only the reads fail, so folders are
    // turned away here.
    if (fstat(fileno(ein), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fclose(ein);
        meldungen_ << "info string time add: " << datei << " is a folder, not a time log" << std::endl;
        return false;
    }
    // One sample per line, exactly 18 finite numbers; any other line is
    // skipped and counted, so one bad line never shifts or drops the rest.
    std::string zeile;
    for (;;) {
        zeile.clear();
        int c;
        bool zuLang = false;
        // An overlong line is read to its end but stored only up to the limit, so the next line
        // still starts in the right place.
        while ((c = std::fgetc(ein)) != EOF && c != '\n') {
            if (zeile.size() < ZeitLogZeileMax)
                zeile.push_back(char(c));
            else
                zuLang = true;
        }
        // A last line without a line break still counts, since it is not empty. An empty line
        // within the file reaches the parser and is counted as skipped.
        if (c == EOF && zeile.empty() && !zuLang)
            break;
        Beispiel_t b;
        if (!zuLang && liesBeispielZeile(zeile.c_str(), b)) {
            beispiele_.push_back(b);
            ++neu;
        } else {
            ++falsch;
        }
    }
    // The error flag has to be read before fclose ends the stream.
    const bool lesefehler = std::ferror(ein) != 0;
    std::fclose(ein);
    if (hinzu)
        *hinzu = neu;
    if (uebersprungen)
        *uebersprungen = falsch;
    meldungen_ << "info string " << neu << " samples added, " << falsch << " lines skipped" << std::endl;
    // Samples read before the error stay in the list, although the result is false.
    if (lesefehler) {
        meldungen_ << "info string time add: error reading " << datei << " after " << neu + falsch << " lines"
                   << std::endl;
        return false;
    }
    return true;
}

// Returns the root mean square error of the last finished pass, or -1 without samples. With no
// pass run it returns ZeitnetzKeinFehler.
double ZeitnetzTrainer_t::lerne(std::int64_t durchgaenge, const std::atomic<bool>* stop) {
    if (beispiele_.empty()) {
        meldungen_ << "info string nothing to learn" << std::endl;
        return -1;
    }
    // Step sizes, directions and the random state live in this object, so they start afresh with
    // each call: two calls of 500 passes are not the same as one of 1000.
    Backpropnetz_t lehrer(netz_);
    double fehler = ZeitnetzKeinFehler;
    std::vector<double>& eingaben = netz_.eingaben();
    for (std::int64_t durchgang = 1; durchgang <= durchgaenge; ++durchgang) {
        // Between two passes: the network keeps every finished one.
        if (stop && stop->load(std::memory_order_relaxed)) {
            meldungen_ << "info string time learn stopped after " << durchgang - 1 << " passes, error " << fehler
                       << std::endl;
            return fehler;
        }
        double summe = 0;
        for (const Beispiel_t& b : beispiele_) {
            // Writes straight into the network's input layer. Both initialisiere and lies install
            // networks with 16 inputs, so the copy fits.
            std::copy(b.begin(), b.begin() + ZeitEingaben, eingaben.begin());
            const double abweichung = netz_.vorwaerts()[0] - b[ZeitEingaben];
            summe += abweichung * abweichung;
            lehrer.neuesBeispiel();
            lehrer.ausgabeFehler(b[ZeitEingaben]);
            lehrer.rueckwaerts();
        }
        // Comes after the whole sample loop, so all samples of a pass are judged by the same
        // weights.
        lehrer.schritt();
        // The outputs were computed before this pass's step, so the error describes the weights as
        // they were then. Deviations of 0.3 and -0.1 give sqrt(0.10 / 2), about 0.22.
        fehler = std::sqrt(summe / double(beispiele_.size()));
        if (durchgang % ZeitnetzMeldeAbstand == 0)
            meldungen_ << "info string " << durchgang << ' ' << fehler << std::endl;
    }
    meldungen_ << "info string Mittlerer Fehler " << fehler << std::endl;
    return fehler;
}

bool ZeitnetzTrainer_t::lies(const char* datei) {
    std::ifstream ein(datei);
    // Read into a new network first: a bad file must not leave a half-read one.
    Zeitnetz_t neu(ZeitnetzStandardNeuronen);
    // ein.fail() catches a text that ends early or holds something other than a number, which
    // liesText accepts; passt then refuses a network of the wrong shape.
    if (!ein.is_open() || !ein.good() || !neu.liesText(ein) || ein.fail() || !Zeitnetz_t::passt(neu)) {
        meldungen_ << "info string error reading file: " << datei << std::endl;
        return false;
    }
    // liesText changed only the weights; the activation store still has the sizes of the standard
    // network until this call.
    neu.bereite();
    netz_ = std::move(neu);
    return true;
}

bool ZeitnetzTrainer_t::schreibe(const char* datei) const {
    std::ostringstream text;
    netz_.schreibeText(text);
    Dateischreiber_t aus(datei);
    aus.schreibe(text.str());
    // The outcome of the write is asked only here, so schliesse must not be left out.
    if (aus.schliesse())
        return true;
    meldungen_ << aus.meldung() << std::endl;
    return false;
}

namespace {

constexpr std::size_t DateinameMax = 1024;  // names this long or longer are ignored

bool istLeer(char c) {
    // isspace is undefined for negative values other than EOF, and a char beyond ASCII may be
    // negative, hence the cast.
    return std::isspace(static_cast<unsigned char>(c));
}

const char* ueberspringeLeer(const char* p) {
    while (*p && istLeer(*p))
        ++p;
    return p;
}

// The next word of `p` (advanced past it).
std::string naechstesWort(const char*& p) {
    // At the end of the line the word is empty and p rests on the terminator, so further calls are
    // harmless.
    p = ueberspringeLeer(p);
    const char* anfang = p;
    while (*p && !istLeer(*p))
        ++p;
    return std::string(anfang, p);
}

// The rest of the line, trimmed: the file name, blanks and key words
// included. False (with a message) when there is none or it is too long.
bool dateiname(const char* text, const char* befehl, std::string& name, std::ostream& meldungen) {
    const char* anfang = ueberspringeLeer(text);
    const char* ende = anfang + std::strlen(anfang);
    while (ende > anfang && istLeer(ende[-1]))
        --ende;
    if (ende == anfang) {
        meldungen << "info string time " << befehl << ": file name missing" << std::endl;
        return false;
    }
    if (std::size_t(ende - anfang) >= DateinameMax) {
        meldungen << "info string time " << befehl << ": file name of " << DateinameMax << " characters or more"
                  << std::endl;
        return false;
    }
    name.assign(anfang, ende);
    return true;
}

// An optional whole number as the next word: `wert` keeps `vorgabe` when
// there is none; false (with a message) for anything else ("1e3", "x").
bool zahlOder(const char*& p, const char* befehl, const char* was, std::int64_t vorgabe, std::int64_t& wert,
              std::ostream& meldungen) {
    const char* vorher = p;
    const std::string wort = naechstesWort(p);
    wert = vorgabe;
    if (wort.empty() || (!std::isdigit(static_cast<unsigned char>(wort[0])) && wort[0] != '-' && wort[0] != '+')) {
        // A word that starts with neither digit nor sign is given back for the caller to read. In
        // "init learn 50" the neuron count keeps its default and "learn" is the next word; in
        // "learn x" nichtsMehr then refuses the "x".
        p = vorher;
        return true;
    }
    char* ende = nullptr;
    errno = 0;
    const long long n = std::strtoll(wort.c_str(), &ende, 10);
    // The number must fill the whole word: "1e3" stops at the "e", and a lone "+" yields no
    // digits.
    if (*ende || ende == wort.c_str()) {
        meldungen << "info string time " << befehl << ": " << was << " must be a whole number, not \"" << wort
                  << "\"" << std::endl;
        return false;
    }
    wert = errno == ERANGE ? (n < 0 ? -999999999999LL : 999999999999LL) : n;  // out of range either way
    return true;
}

bool nichtsMehr(const char* p, const char* befehl, std::ostream& meldungen) {
    p = ueberspringeLeer(p);
    if (!*p)
        return true;
    const char* ende = p + std::strlen(p);
    // Needs no lower bound, because p already stands on a character that is not blank.
    while (istLeer(ende[-1]))
        --ende;
    meldungen << "info string time " << befehl << ": unexpected \"" << std::string(p, ende) << "\"" << std::endl;
    return false;
}

void ohneNetz(const char* befehl, std::ostream& meldungen) {
    meldungen << "info string time " << befehl << ": no network yet (time init or time read first)" << std::endl;
}

}  // namespace

// True only for exactly 18 numbers; b is written after the last check, so a refused line leaves it
// unchanged.
bool liesBeispielZeile(const char* zeile, ZeitnetzTrainer_t::Beispiel_t& b) {
    double werte[ZeitEingaben + 2];
    int n = 0;
    for (const char* p = ueberspringeLeer(zeile); *p; p = ueberspringeLeer(p)) {
        // Plain decimal numbers only: no "nan", "inf", hex or "1,5".
        const char* q = p;
        if (*q == '+' || *q == '-')
            ++q;
        bool ziffer = false;
        for (; std::isdigit(static_cast<unsigned char>(*q)) || *q == '.'; ++q)
            ziffer = ziffer || *q != '.';
        // The exponent is taken only if digits follow. For "1e" q stays on the "e", and the check
        // below refuses the word.
        if (ziffer && (*q == 'e' || *q == 'E')) {
            const char* e = q + 1;
            if (*e == '+' || *e == '-')
                ++e;
            if (std::isdigit(static_cast<unsigned char>(*e))) {
                while (std::isdigit(static_cast<unsigned char>(*e)))
                    ++e;
                q = e;
            }
        }
        // Refusing a nineteenth number here also keeps werte from being overrun.
        if (!ziffer || (*q && !istLeer(*q)) || n == ZeitEingaben + 2)
            return false;
        char* ende = nullptr;
        const double w = std::strtod(p, &ende);
        // The scan above lets "1.2.3" through, but strtod stops at the second dot and the ends
        // differ. "1e999" overflows to infinity and is refused too.
        if (ende != q || !std::isfinite(w))
            return false;
        werte[n++] = w;
        p = q;
    }
    if (n != ZeitEingaben + 2)
        return false;
    // 16 features, the output that was in force (not used), the target.
    std::copy(werte, werte + ZeitEingaben, b.begin());
    // For a line ending in "0.08 1" the 0.08 is dropped and the target is 1.
    b[ZeitEingaben] = werte[ZeitEingaben + 1];
    return true;
}

// A new trainer keeps the stream it is created with, so meldungen has to live as long as the
// trainer.
void zeitBefehl(const char* zeile, std::unique_ptr<ZeitnetzTrainer_t>& trainer, std::ostream& meldungen,
                const std::atomic<bool>* stop) {
    const char* p = ueberspringeLeer(zeile);
    // The leading "time" is optional: "time init 5" and "init 5" do the same.
    if (!std::strncmp(p, "time", 4))
        p += 4;
    // The sub-command is the first word only: a key word inside a file name
    // is part of the name.
    const std::string befehl = naechstesWort(p);
    if (stop && stop->load(std::memory_order_relaxed)) {
        meldungen << "info string time " << befehl << ": not run, stopped" << std::endl;
        return;
    }
    // Takes its own position in the text, because both "learn" and the tail of "init" end here.
    // The arguments are checked before the trainer, so a bad number is reported even when there is
    // no network.
    const auto lerne = [&](const char*& q) {
        std::int64_t n = 0;
        if (!zahlOder(q, "learn", "the number of passes", ZeitnetzStandardDurchgaenge, n, meldungen) ||
            !nichtsMehr(q, "learn", meldungen))
            return;
        if (!trainer) {
            ohneNetz("learn", meldungen);
            return;
        }
        (void)trainer->lerne(n, stop);
    };
    std::string name;
    if (befehl == "delete") {
        if (nichtsMehr(p, "delete", meldungen))
            trainer.reset();
    } else if (befehl == "init") {
        // "init [H] [learn [N]]": a new network, trained at once if asked.
        std::int64_t n = 0;
        if (!zahlOder(p, "init", "the number of neurons", ZeitnetzStandardNeuronen, n, meldungen) ||
            !neuronenZahlGut(n, meldungen))
            return;
        // Looks ahead without moving p. For "init 7 learn 200", n is 7, weiter is "learn" and q
        // stands before "200".
        const char* q = p;
        const std::string weiter = naechstesWort(q);
        // The message is built from p, so it quotes the unexpected word together with all that
        // follows it.
        if (!weiter.empty() && weiter != "learn") {
            (void)nichtsMehr(p, "init", meldungen);
            return;
        }
        if (!weiter.empty()) {
            // A trial reading on a copy: a bad pass count is refused before the old network is
            // replaced. m is discarded and q stays in place for the real call below.
            const char* r = q;
            std::int64_t m = 0;
            if (!zahlOder(r, "learn", "the number of passes", 0, m, meldungen) || !nichtsMehr(r, "learn", meldungen))
                return;
        }
        if (!trainer)
            trainer = std::make_unique<ZeitnetzTrainer_t>(meldungen);
        (void)trainer->initialisiere(n);
        if (!weiter.empty())
            lerne(q);
    } else if (befehl == "add") {
        if (!dateiname(p, "add", name, meldungen))
            return;
        // The trainer is created once the name is accepted, and it remains even if the file cannot
        // be read.
        if (!trainer)
            trainer = std::make_unique<ZeitnetzTrainer_t>(meldungen);
        (void)trainer->fuegeHinzu(name.c_str());
    } else if (befehl == "learn") {
        lerne(p);
    } else if (befehl == "read") {
        if (!dateiname(p, "read", name, meldungen))
            return;
        if (!trainer)
            trainer = std::make_unique<ZeitnetzTrainer_t>(meldungen);
        (void)trainer->lies(name.c_str());
    } else if (befehl == "write") {
        if (!dateiname(p, "write", name, meldungen))
            return;
        // Like learn, write never creates a trainer; without one it only reports that there is no
        // network.
        if (!trainer)
            ohneNetz("write", meldungen);
        else
            (void)trainer->schreibe(name.c_str());
    } else {
        meldungen << "info string time: unknown sub-command \"" << befehl
                  << "\" (init, add, learn, read, write, delete)" << std::endl;
    }
}
