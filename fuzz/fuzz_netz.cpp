// The time-network files on arbitrary bytes: read as a network file, a
// refused text leaves the trainer's network as it was, an accepted one is a
// time network; read as a time log, the samples are whole; a few training
// passes keep every weight within its bounds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_datei.h"
#include "fuzz/pruefe.h"
#include "timenet/backpropnetz.h"
#include "timenet/zeitnetz_trainer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse) {
    const std::string& pfad = schreibeFuzzDatei("netz", daten, groesse);
    std::ostringstream meldungen;
    ZeitnetzTrainer_t trainer(meldungen);
    if (trainer.lies(pfad.c_str())) {
        PRUEFE(Zeitnetz_t::passt(trainer.netz()));
        PRUEFE(trainer.netz().eingaben().size() == std::size_t(ZeitEingaben));
    } else {
        PRUEFE(trainer.netz().gewichte_[0].size() == std::size_t(ZeitnetzStandardNeuronen));
        PRUEFE(meldungen.str() == "info string error reading file: " + pfad + "\n");
    }
    PRUEFE(trainer.fuegeHinzu(pfad.c_str()));
    PRUEFE(trainer.beispiele().size() <= groesse / 36 + 1);  // 18 numbers need 35 bytes at least
    if (trainer.beispiele().empty())
        return 0;
    trainer.lerne(2);
    for (const auto& schicht : trainer.netz().gewichte_)
        for (const auto& neuron : schicht)
            for (double w : neuron)
                PRUEFE(std::abs(w) <= GewichtMax);
    return 0;
}
