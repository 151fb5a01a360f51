#pragma once
// Drives an engine executable over its standard pipes: fork/exec, line writes,
// line reads with a timeout (a hung engine fails the test instead of hanging
// it), and the exit status. Standard error goes to a temporary file that the
// test reads after the engine has ended.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/testordner.h"

class EngineProzess_t {
public:
    // `ordner`: the engine's working directory (empty: the test's).
    explicit EngineProzess_t(const std::string& pfad, const std::vector<std::string>& argumente = {},
                             const std::string& ordner = "") {
        // A write to an engine that has died must fail, not kill the tests.
        signal(SIGPIPE, SIG_IGN);
        std::string fehlerName = testOrdner() + "/engine_stderr_XXXXXX";
        fehlerDatei_ = mkstemp(fehlerName.data());
        unlink(fehlerName.c_str());
        int ein[2], aus[2];
        if (fehlerDatei_ < 0 || pipe2(ein, O_CLOEXEC) != 0 || pipe2(aus, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(ein[0], 0);
            dup2(aus[1], 1);
            dup2(fehlerDatei_, 2);
            if (!ordner.empty() && chdir(ordner.c_str()) != 0)
                _exit(127);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(pfad.c_str()));
            for (const std::string& a : argumente)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(pfad.c_str(), argv.data());
            _exit(127);
        }
        close(ein[0]);
        close(aus[1]);
        schreiben_ = ein[1];
        lesen_ = aus[0];
    }

    ~EngineProzess_t() {
        schliesseEingabe();
        if (pid_ > 0 && !beendet_)
            warteAufEnde(10000);
        if (lesen_ >= 0)
            close(lesen_);
        if (fehlerDatei_ >= 0)
            close(fehlerDatei_);
    }

    EngineProzess_t(const EngineProzess_t&) = delete;
    EngineProzess_t& operator=(const EngineProzess_t&) = delete;

    bool gestartet() const { return pid_ > 0 && schreiben_ >= 0; }

    // False when the engine no longer reads.
    bool sende(const std::string& zeile) {
        std::string text = zeile + "\n";
        const char* p = text.data();
        std::size_t rest = text.size();
        while (rest > 0 && schreiben_ >= 0) {
            const ssize_t n = write(schreiben_, p, rest);
            if (n <= 0)
                return false;
            p += n;
            rest -= std::size_t(n);
        }
        return rest == 0;
    }

    // The next line without its end; nothing on timeout or end of output.
    std::optional<std::string> liesZeile(int timeoutMs = 20000) {
        const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const std::size_t nl = puffer_.find('\n');
            if (nl != std::string::npos) {
                std::string zeile = puffer_.substr(0, nl);
                puffer_.erase(0, nl + 1);
                return zeile;
            }
            if (lesen_ < 0)
                return std::nullopt;
            const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(ende - std::chrono::steady_clock::now());
            if (rest.count() <= 0)
                return std::nullopt;
            pollfd p{lesen_, POLLIN, 0};
            if (poll(&p, 1, int(rest.count())) <= 0)
                continue;
            char block[4096];
            const ssize_t n = read(lesen_, block, sizeof block);
            if (n <= 0) {
                close(lesen_);
                lesen_ = -1;
                continue;
            }
            puffer_.append(block, std::size_t(n));
        }
    }

    // Reads until a line starts with `praefix` and returns it; the lines
    // before it go to `davor` when given.
    std::optional<std::string> warteAuf(const std::string& praefix, std::vector<std::string>* davor = nullptr,
                                        int timeoutMs = 20000) {
        for (;;) {
            std::optional<std::string> zeile = liesZeile(timeoutMs);
            if (!zeile || zeile->rfind(praefix, 0) == 0)
                return zeile;
            if (davor)
                davor->push_back(*zeile);
        }
    }

    void schliesseEingabe() {
        if (schreiben_ >= 0) {
            close(schreiben_);
            schreiben_ = -1;
        }
    }

    // Exit status, or -1 when the engine did not end in time (it is killed).
    int warteAufEnde(int timeoutMs = 20000) {
        if (pid_ <= 0)
            return -1;
        if (beendet_)
            return status_;
        const auto ende = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > ende) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                beendet_ = true;
                status_ = -1;
                return status_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        beendet_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

    // Everything the engine wrote to standard error so far.
    std::string fehlerAusgabe() const {
        std::string text;
        char block[4096];
        for (off_t pos = 0;;) {
            const ssize_t n = pread(fehlerDatei_, block, sizeof block, pos);
            if (n <= 0)
                break;
            text.append(block, std::size_t(n));
            pos += n;
        }
        return text;
    }

private:
    pid_t pid_ = -1;
    int schreiben_ = -1;
    int lesen_ = -1;
    int fehlerDatei_ = -1;
    bool beendet_ = false;
    int status_ = -1;
    std::string puffer_;
};
