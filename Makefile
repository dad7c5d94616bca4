# SPDX-License-Identifier: MIT
# The two commands: `make run` runs a consultation, `make test` runs every test. Each first
# installs what this machine lacks for it (setup.sh), then builds. HEXORA_NO_INSTALL=1 installs
# nothing: what is missing is named, and a test whose tool is missing skips, unless
# HEXORA_REQUIRE_TESTS=ON makes it fail.
BUILD   ?= build
PREFIX  ?= /usr/local
SECONDS ?= 60
JOBS    ?= $(shell nproc)
HEXORA_REQUIRE_TESTS ?= $(if $(filter-out 0,$(HEXORA_NO_INSTALL)),OFF,ON)

SHELL := /bin/bash
.SHELLFLAGS := -o pipefail -c
MAKEFLAGS += --no-print-directory

# The build prints CMake's progress for the steps it takes and nothing for the targets that
# were up to date, so a build with nothing to do is silent; errors pass in full.
UP_TO_DATE = -e '^\[ *[0-9]*%\] Built target ' -e '^Consolidate compiler generated dependencies'
CONFIGURE = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) $(3) >/dev/null
COMPILE   = cmake --build $(1) -j $(JOBS) $(2) 2>&1 | { grep --line-buffered -v $(UP_TO_DATE) || true; }

# Warnings are errors in the builds of the tests, benchmarks and fuzz targets (and of what they
# build first), and in CI. A user's `make run` leaves build/ as it is: a new one goes on past a
# newer compiler's new warning, and one that `make test` made is not built anew.
WARNINGS = $(if $(filter true,$(CI)),-DHEXORA_WERROR=ON)
test test-main test-sanitizers bench fuzz: WARNINGS = -DHEXORA_WERROR=ON

.PHONY: all run test test-main test-sanitizers bench fuzz install uninstall clean setup-program \
        setup-test setup-web web serve

# The programs and the books: no test, benchmark or fuzz source is built.
all: setup-program
	@$(call CONFIGURE,$(BUILD),RelWithDebInfo,-DHEXORA_REQUIRE_TESTS=OFF $(WARNINGS))
	@$(call COMPILE,$(BUILD),--target programs)

run: all
	@$(BUILD)/bin/hexora

setup-program:
	@bash setup.sh program

setup-test:
	@bash setup.sh test

setup-web:
	@bash setup.sh web

test: test-main test-sanitizers

# The tests name their own books and screens: a book or a screen chosen in the user's
# environment for their own runs stays out of them.
TEST_ENV = env -u HEXORA_BOOK -u HEXORA_GRAPHICS

# The browser tests run on the browser build, made first.
test-main: setup-test web
	@$(call CONFIGURE,$(BUILD),RelWithDebInfo,-DBUILD_TESTING=ON -DHEXORA_REQUIRE_TESTS=$(HEXORA_REQUIRE_TESTS) $(WARNINGS))
	@$(call COMPILE,$(BUILD))
	cd $(BUILD) && $(TEST_ENV) ctest --output-on-failure -j $(JOBS)

# The tests of the native build's code again (not those labelled unsanitized: the set-up, the
# installation, the browser build) under ThreadSanitizer, then AddressSanitizer with
# UndefinedBehaviorSanitizer. These builds make no benchmark.
test-sanitizers: setup-test
	@$(call CONFIGURE,build-tsan,Debug,-DHEXORA_SANITIZE=thread -DBUILD_TESTING=ON -DHEXORA_REQUIRE_TESTS=$(HEXORA_REQUIRE_TESTS) $(WARNINGS))
	@$(call COMPILE,build-tsan)
	cd build-tsan && $(TEST_ENV) TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -LE unsanitized
	@$(call CONFIGURE,build-asan,Debug,-DHEXORA_SANITIZE=address -DBUILD_TESTING=ON -DHEXORA_REQUIRE_TESTS=$(HEXORA_REQUIRE_TESTS) $(WARNINGS))
	@$(call COMPILE,build-asan)
	cd build-asan && $(TEST_ENV) UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE unsanitized

# Every benchmark program, then every script with the program built here; each within a time
# limit of two minutes, so one that hangs is named and the rest still run.
bench: setup-test web
	@$(call CONFIGURE,build-bench,Release,$(WARNINGS))
	@$(call COMPILE,build-bench)
	@failed=; \
	for b in build-bench/bench/* bench/*.sh; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  case $$b in *.sh) run="$$b build-bench/bin/hexora";; *) run=$$b;; esac; \
	  n=$$(basename $$b); echo "== $$n"; \
	  timeout -k 5 120 $$run || { echo "== $$n failed (status $$?)"; failed="$$failed $$n"; }; \
	done; \
	[ -z "$$failed" ] || { echo "failed:$$failed" >&2; exit 1; }

# The browser build in build-web/ (Debian's emscripten), with the books of the native build;
# `make serve` serves it on 127.0.0.1 with the headers that shared memory needs.
WEB ?= build-web
# Debian's emscripten finds its Node modules (acorn and others) there, whichever node runs it.
web: export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
# Told to install nothing where emscripten is missing, there is no browser build, and its tests
# skip.
NO_WEB = $(and $(filter-out 0,$(HEXORA_NO_INSTALL)),$(if $(shell command -v emcmake),,yes))
web: setup-web all
ifeq ($(NO_WEB),yes)
	@echo "make web: emscripten is not installed, and HEXORA_NO_INSTALL says to install nothing: no browser build"
else
	@# emcmake echoes its command line: shown only when the configuration fails.
	@out=$$(emcmake cmake -S . -B $(WEB)/cmake -DCMAKE_BUILD_TYPE=Release -DHEXORA_WEB_DIR=$(CURDIR)/$(WEB) \
	  -DHEXORA_BOOKS=$(CURDIR)/$(BUILD)/share/hexora $(WARNINGS) 2>&1) || { echo "$$out" >&2; exit 1; }
	@$(call COMPILE,$(WEB)/cmake)
endif

serve: web
	@node platform/web/serve.mjs $(WEB) $${PORT:-8080}

fuzz: setup-test
	@$(call CONFIGURE,build-fuzz,RelWithDebInfo,-DCMAKE_CXX_COMPILER=clang++ -DHEXORA_FUZZ=ON $(WARNINGS))
	@$(call COMPILE,build-fuzz)
	@bash fuzz/run_all.sh build-fuzz $(SECONDS)

install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# What the last `make install` of this build put (CMake's list of it), and the folders of its
# own that it made; DESTDIR as the install had it.
uninstall:
	DESTDIR=$(DESTDIR) cmake -DMANIFEST=$(BUILD)/install_manifest.txt -P uninstall.cmake

clean:
	rm -rf $(BUILD) build-tsan build-asan build-bench build-fuzz $(WEB)
