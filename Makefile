# Front door of the build. CMake does the work in build/ (Release); this file
# only checks the dependencies, configures once and calls CMake and CTest.
#
#   make run        build, then start build/engine (UCI on the terminal)
#   make test       build and run every test but the long ones
#   make test-long  the long perft runs (every depth of the suites)
#   make bench      build and run the benchmarks; the last line is
#                   "N nodes M nps": the bench signature N and its speed M
#   make bitbases DIR=<dir> [THREADS=n]
#                   create every 3- and 4-piece endgame bitbase in <dir>
#   make book       rebuild the opening book Brindlex.opn from data/games
#   make clean      remove build/

BUILD   := build
JOBS    ?= 2
CMAKE_FLAGS ?=

.PHONY: all run test test-long bench clean deps configure build bitbases book

all: build

deps:
	@bash scripts/setup-deps.sh

# Configure when build/ has no generated build files yet; later CMakeLists
# changes are picked up by the build itself. Ninja when present, else make.
configure: deps
	@if [ ! -f $(BUILD)/build.ninja ] && [ ! -f $(BUILD)/Makefile ]; then \
	    if command -v ninja >/dev/null 2>&1; then gen=Ninja; else gen="Unix Makefiles"; fi; \
	    rm -f $(BUILD)/CMakeCache.txt; \
	    cmake -S . -B $(BUILD) -G "$$gen" -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS); \
	fi

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@exec $(BUILD)/engine

test: build
	@cd $(BUILD) && ctest -LE long --output-on-failure

test-long: build
	@cd $(BUILD) && ctest -L long --output-on-failure

bench: build
	@$(BUILD)/bench/bench_perft
	@$(BUILD)/bench/bench_perft_popcnt
	@echo "bench signature, popcnt build:"
	@$(BUILD)/bench/bench_signatur_popcnt | tail -1
	@echo "bench signature:"
	@$(BUILD)/bench/bench_signatur

bitbases: configure
	@test -n "$(DIR)" || { echo "usage: make bitbases DIR=<dir> [THREADS=n]" >&2; exit 1; }
	@cmake --build $(BUILD) -j $(JOBS) --target engine
	@bash bitbase/erzeuge_alle.sh $(BUILD)/engine "$(DIR)" $(or $(THREADS),1)

clean:
	rm -rf $(BUILD)

# The shipped opening book, built by the engine's own "book add" and "book
# write" fed over standard input: every game of the full collections in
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
	   echo "book entropy $(BOOK_FILE)"; \
	   echo quit; } | $(BUILD)/engine | sed -n '/^info book/p'
	@ls -l $(BOOK_FILE)
