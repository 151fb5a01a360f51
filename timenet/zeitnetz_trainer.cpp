#include "timenet/zeitnetz_trainer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>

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
    if (!neuronenZahlGut(ersteVerborgene, meldungen_))
        return false;
    netz_ = Zeitnetz_t(int(ersteVerborgene));
    return true;
}

bool ZeitnetzTrainer_t::fuegeHinzu(const char* datei) {
    std::ifstream ein(datei);
    if (!ein.is_open()) {
        meldungen_ << "info string file not found: " << datei << std::endl;
        return false;
    }
    for (;;) {
        // 16 features, the output that was in force (not used), the target.
        double werte[ZeitEingaben + 2];
        for (double& w : werte)
            if (!(ein >> w))
                return true;
        Beispiel_t b;
        std::copy(werte, werte + ZeitEingaben, b.begin());
        b[ZeitEingaben] = werte[ZeitEingaben + 1];
        beispiele_.push_back(b);
    }
}

double ZeitnetzTrainer_t::lerne(std::int64_t durchgaenge) {
    if (beispiele_.empty()) {
        meldungen_ << "info string nothing to learn" << std::endl;
        return -1;
    }
    Backpropnetz_t lehrer(netz_);
    double fehler = ZeitnetzKeinFehler;
    std::vector<double>& eingaben = netz_.eingaben();
    for (std::int64_t durchgang = 1; durchgang <= durchgaenge; ++durchgang) {
        double summe = 0;
        for (const Beispiel_t& b : beispiele_) {
            std::copy(b.begin(), b.begin() + ZeitEingaben, eingaben.begin());
            const double abweichung = netz_.vorwaerts()[0] - b[ZeitEingaben];
            summe += abweichung * abweichung;
            lehrer.neuesBeispiel();
            lehrer.ausgabeFehler(b[ZeitEingaben]);
            lehrer.rueckwaerts();
        }
        lehrer.schritt();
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
    if (!ein.is_open() || !ein.good() || !neu.liesText(ein) || ein.fail() || !Zeitnetz_t::passt(neu)) {
        meldungen_ << "info string error reading file: " << datei << std::endl;
        return false;
    }
    neu.bereite();
    netz_ = std::move(neu);
    return true;
}

bool ZeitnetzTrainer_t::schreibe(const char* datei) const {
    std::ofstream aus(datei, std::ios::trunc);
    if (aus.is_open()) {
        netz_.schreibeText(aus);
        aus.flush();
    }
    if (!aus.is_open() || !aus) {
        meldungen_ << "info string error writing file: " << datei << std::endl;
        return false;
    }
    return true;
}

namespace {

constexpr std::size_t DateinameMax = 1024;  // names this long or longer are ignored

bool istLeer(char c) {
    return std::isspace(static_cast<unsigned char>(c));
}

// The rest of the line after a keyword, trimmed; false when the name is too long.
bool dateiname(const char* text, std::string& name) {
    const char* anfang = text;
    while (*anfang && istLeer(*anfang))
        ++anfang;
    const char* ende = anfang + std::strlen(anfang);
    while (ende > anfang && istLeer(ende[-1]))
        --ende;
    if (std::size_t(ende - anfang) >= DateinameMax)
        return false;
    name.assign(anfang, ende);
    return true;
}

// " delete" as a word of its own.
bool hatDelete(const char* text) {
    for (const char* p = std::strstr(text, " delete"); p; p = std::strstr(p + 1, " delete")) {
        const char danach = p[7];
        if (danach == 0 || istLeer(danach))
            return true;
    }
    return false;
}

// The number after a keyword, or `vorgabe` when none follows.
std::int64_t zahlOder(const char* text, std::int64_t vorgabe) {
    char* ende = nullptr;
    const long long n = std::strtoll(text, &ende, 10);  // saturates on overflow
    return ende == text ? vorgabe : std::int64_t(n);
}

}  // namespace

void zeitBefehl(const char* zeile, std::unique_ptr<ZeitnetzTrainer_t>& trainer, std::ostream& meldungen) {
    const char* rest = std::strstr(zeile, "time");
    rest = rest ? rest + 4 : zeile;
    if (hatDelete(rest)) {
        trainer.reset();
        return;
    }
    if (const char* p = std::strstr(rest, " init")) {
        const std::int64_t n = zahlOder(p + 5, ZeitnetzStandardNeuronen);
        if (!neuronenZahlGut(n, meldungen))
            return;
        if (!trainer)
            trainer = std::make_unique<ZeitnetzTrainer_t>(meldungen);
        (void)trainer->initialisiere(n);
    }
    if (const char* p = std::strstr(rest, " add ")) {
        if (!trainer)
            trainer = std::make_unique<ZeitnetzTrainer_t>(meldungen);
        std::string name;
        if (dateiname(p + 5, name))
            (void)trainer->fuegeHinzu(name.c_str());
        return;
    }
    if (const char* p = std::strstr(rest, " learn")) {
        if (!trainer)
            return;
        (void)trainer->lerne(zahlOder(p + 6, ZeitnetzStandardDurchgaenge));
    }
    if (const char* p = std::strstr(rest, " read ")) {
        if (!trainer)
            trainer = std::make_unique<ZeitnetzTrainer_t>(meldungen);
        std::string name;
        if (dateiname(p + 6, name))
            (void)trainer->lies(name.c_str());
    } else if (const char* p = std::strstr(rest, " write ")) {
        std::string name;
        if (trainer && dateiname(p + 7, name))
            (void)trainer->schreibe(name.c_str());
    }
}
