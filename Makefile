# Front door of the build. CMake does the work in build/ (Release); this file
# only checks the dependencies, configures once and calls CMake and CTest.
#
#   make run        build, then start build/engine (UCI on the terminal)
#   make test       build and run every test but the long ones and the GUI games
#   make test-long  the long perft runs (every depth of the suites)
#   make test-gui   games under xboard on a virtual X server (a few minutes;
#                   skipped without xboard and Xvfb: scripts/setup-deps.sh gui)
#   make bench      build and run the benchmarks; the last line is
#                   "N nodes M nps": the bench signature N and its speed M
#   make bitbases DIR=<dir> [PIECES=3|4|5|6] [THREADS=n] [CORES=2]
#                   create every endgame bitbase of up to PIECES pieces
#                   (default 4) in <dir>, through Snakemake when installed
#                   (CORES jobs at a time), else one after the other
#   make book       rebuild the opening book Brindlex.opn from data/games
#   make EXE=<name> build only the popcnt executable (in build-exe/, without
#                   tests and benchmarks) and copy it to <name> here, as
#                   testing frameworks build engines
#   make install [PREFIX=/usr/local] [DESTDIR=]
#                   install the executables, book, README, manual page and
#                   xboard plugin file under PREFIX
#   make clean      remove build/ and build-exe/

BUILD   := build
JOBS    ?= 2
PIECES  ?= 4
THREADS ?= 1
CORES   ?= 2
RUNNER  ?=
CMAKE_FLAGS ?=
EXE     ?=
EXE_BUILD ?= build-exe
PREFIX  ?= /usr/local

.PHONY: all run test test-long test-gui bench clean deps configure build bitbases book exe install

ifeq ($(EXE),)
all: build
else
all: exe
endif

# $(call konfiguriere,DIR,FLAGS): configure DIR unless it has generated build
# files already (later CMakeLists changes are picked up by the build itself).
# Ninja when present, else make.
konfiguriere = if [ ! -f $(1)/build.ninja ] && [ ! -f $(1)/Makefile ]; then \
	    if command -v ninja >/dev/null 2>&1; then gen=Ninja; else gen="Unix Makefiles"; fi; \
	    rm -f $(1)/CMakeCache.txt; \
	    cmake -S . -B $(1) -G "$$gen" -DCMAKE_BUILD_TYPE=Release $(2) $(CMAKE_FLAGS); \
	fi

deps:
	@bash scripts/setup-deps.sh

configure: deps
	@$(call konfiguriere,$(BUILD))

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@exec $(BUILD)/engine

test: build
	@cd $(BUILD) && ctest -LE 'long|gui' --output-on-failure

test-long: build
	@cd $(BUILD) && ctest -L long --output-on-failure

test-gui: build
	@cd $(BUILD) && ctest -L gui --output-on-failure

bench: build
	@$(BUILD)/bench/bench_perft
	@$(BUILD)/bench/bench_perft_popcnt
	@echo "bench signature, popcnt build:"
	@$(BUILD)/bench/bench_signatur_popcnt | tail -1
	@echo "bench signature:"
	@$(BUILD)/bench/bench_signatur

bitbases: configure
	@test -n "$(DIR)" || { echo "usage: make bitbases DIR=<dir> [PIECES=3|4|5|6] [THREADS=n] [CORES=2]" >&2; exit 1; }
	@cmake --build $(BUILD) -j $(JOBS) --target engine
	@mkdir -p "$(DIR)"
	@if [ "$(RUNNER)" != script ] && command -v snakemake >/dev/null 2>&1; then \
	    cd "$(DIR)" && python3 $(CURDIR)/bitbase/bitbases.py start && cd $(CURDIR) && \
	    snakemake -s bitbase/Snakefile --directory "$(DIR)" --cores $(CORES) \
	        --config engine=$(CURDIR)/$(BUILD)/engine pieces=$(PIECES) threads=$(THREADS); \
	else \
	    python3 bitbase/bitbases.py all $(BUILD)/engine "$(DIR)" $(PIECES) --threads $(THREADS); \
	fi

clean:
	rm -rf $(BUILD) $(EXE_BUILD)

# Testing frameworks build "make EXE=<name>" and run "<name> bench": only
# cmake and a C++20 compiler are needed (CXX=... is honoured on the first
# build). Copied through a temporary name so a running <name> is replaced,
# not overwritten.
exe:
	@test -n "$(EXE)" || { echo "usage: make EXE=<name>" >&2; exit 1; }
	@$(call konfiguriere,$(EXE_BUILD),-DBRINDLEX_TESTS=OFF -DBRINDLEX_BENCH=OFF)
	@cmake --build $(EXE_BUILD) -j $(JOBS) --target engine_popcnt
	@cp $(EXE_BUILD)/engine_popcnt "$(EXE).tmp" && mv -f "$(EXE).tmp" "$(EXE)"

# The files and folders are in CMakeLists.txt (install rules).
install: configure
	@cmake --build $(BUILD) -j $(JOBS) --target engine engine_popcnt
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(abspath $(PREFIX))"

# The shipped opening book, built by the engine's own "book add" and "book
# write" fed over standard input (ended without "quit", which would stop the
# commands still running): every game of the full collections in
# data/games (unpacked into build/games), then a book of the moves seen with a
# weight of at least BOOK_THRESHOLD / 1000 games, weighted within
# BOOK_WIDTH rating points of the best. Same games, same file, byte for byte.
# The two values are the defaults of "book write", chosen by measuring
# candidate books with scripts/book-candidates.py (figures in the README).
BOOK_ARCHIVES  := $(sort $(wildcard data/games/*.pgn.xz))
BOOK_GAMES     ?= $(patsubst data/games/%.xz,$(BUILD)/games/%,$(BOOK_ARCHIVES))
BOOK_FILE      ?= Brindlex.opn
BOOK_THRESHOLD ?= 300000
BOOK_WIDTH     ?= 50

$(BUILD)/games/%.pgn: data/games/%.pgn.xz
	@mkdir -p $(BUILD)/games
	@xz -dc $< > $@.tmp && mv $@.tmp $@

book: build $(BOOK_GAMES)
	@{ echo uci; \
	   for f in $(BOOK_GAMES); do echo "book add $$f"; done; \
	   echo "book write $(BOOK_FILE) threshold $(BOOK_THRESHOLD) width $(BOOK_WIDTH)"; \
	   echo "book entropy $(BOOK_FILE)"; } | $(BUILD)/engine | sed -n '/^info book/p'
	@ls -l $(BOOK_FILE)
