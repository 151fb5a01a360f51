// The file writer: a replaced file is the new one or the old one, never a
// mix; appends grow a file by whole batches only; failures keep their reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board/dateien.h"
#include "tests/testordner.h"

namespace {

std::string lies(const std::string& pfad) {
    std::ifstream ein(pfad, std::ios::binary);
    std::stringstream s;
    s << ein.rdbuf();
    return s.str();
}

std::size_t eintraege(const std::string& ordner) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(ordner))
        ++n;
    return n;
}

TEST(Dateischreiber, ErsetztGanzOderGarNicht) {
    const std::string o = neuerTestOrdner("ersetzen");
    const std::string ziel = o + "/ziel.txt";
    std::ofstream(ziel) << "alt\n";
    chmod(ziel.c_str(), 0640);
    {
        Dateischreiber_t d(ziel);
        ASSERT_TRUE(d.offen());
        d.formatiere("%s %d\n", "neu", 1);
        d.schreibe(std::string(100000, 'x'));  // past the buffer: part of it is in the file already
        EXPECT_EQ(lies(ziel), "alt\n");
        EXPECT_EQ(eintraege(o), 2u);
        ASSERT_TRUE(d.schliesse());
    }
    EXPECT_EQ(lies(ziel), "neu 1\n" + std::string(100000, 'x'));
    struct stat info;
    ASSERT_EQ(stat(ziel.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(eintraege(o), 1u);

    // Given up (or never closed): the old file stays, the temporary one goes.
    {
        Dateischreiber_t d(ziel);
        d.schreibe("halb");
        (void)d.leere();
    }
    EXPECT_EQ(lies(ziel), "neu 1\n" + std::string(100000, 'x'));
    EXPECT_EQ(eintraege(o), 1u);

    // A link is followed: the file it names is replaced, the link stays.
    const std::string link = o + "/link.txt";
    ASSERT_EQ(symlink("ziel.txt", link.c_str()), 0);
    {
        Dateischreiber_t d(link);
        d.schreibe("ueber den link\n");
        ASSERT_TRUE(d.schliesse());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(lies(ziel), "ueber den link\n");
}

TEST(Dateischreiber, FehlerMitGrund) {
    const std::string o = neuerTestOrdner("fehler");
    struct Fall_t {
        std::string ziel;
        const char* grund;
    } const faelle[] = {
        {o + "/fehlt/x.txt", "No such file or directory"},
        {o, "Is a directory"},
        {"/dev/full", "No space left on device"},
        {"", "No such file or directory"},
    };
    for (const Fall_t& f : faelle) {
        Dateischreiber_t d(f.ziel);
        d.schreibe("text\n");
        EXPECT_FALSE(d.schliesse()) << f.ziel;
        EXPECT_EQ(d.meldung(), "info string error writing " + f.ziel + ": " + f.grund);
    }
    // A device is written directly.
    Dateischreiber_t null("/dev/null");
    null.schreibe("nichts\n");
    EXPECT_TRUE(null.schliesse());
    EXPECT_EQ(eintraege(o), 0u);
}

TEST(Dateischreiber, AnhaengenInGanzenStuecken) {
    const std::string o = neuerTestOrdner("anhaengen");
    const std::string ziel = o + "/log.txt";
    Dateischreiber_t d(ziel, Dateischreiber_t::Art::Anhaengen);
    ASSERT_TRUE(d.offen());
    d.schreibe("eins\n");
    EXPECT_EQ(lies(ziel), "");
    ASSERT_TRUE(d.festschreiben());
    d.schreibe("zwei\n");
    ASSERT_TRUE(d.festschreiben());
    EXPECT_EQ(lies(ziel), "eins\nzwei\n");
    ASSERT_TRUE(d.widerrufe());
    EXPECT_EQ(lies(ziel), "eins\n");
    d.schreibe("drei\n");
    ASSERT_TRUE(d.schliesse());
    EXPECT_EQ(lies(ziel), "eins\ndrei\n");
    // A batch never written is dropped.
    {
        Dateischreiber_t e(ziel, Dateischreiber_t::Art::Anhaengen);
        e.schreibe("verloren\n");
    }
    EXPECT_EQ(lies(ziel), "eins\ndrei\n");
}

TEST(Dateien, SelbeDatei) {
    const std::string o = neuerTestOrdner("selbe");
    std::ofstream(o + "/a") << "a";
    EXPECT_TRUE(selbeDatei((o + "/a").c_str(), (o + "/./a").c_str()));
    EXPECT_FALSE(selbeDatei((o + "/a").c_str(), (o + "/b").c_str()));
    EXPECT_TRUE(istOrdnerPfad(o.c_str()));
    EXPECT_FALSE(istOrdnerPfad((o + "/a").c_str()));
}

}  // namespace
