# The two commands: `make run` runs a consultation, `make test` runs every test.
BUILD   ?= build
PREFIX  ?= /usr/local
SECONDS ?= 60
JOBS    ?= $(shell nproc)

CONFIGURE = cmake -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) $(3) >/dev/null
COMPILE   = cmake --build $(1) -j $(JOBS)

.PHONY: all run test test-main test-sanitizers bench fuzz install clean web serve

all:
	$(call CONFIGURE,$(BUILD),RelWithDebInfo)
	$(call COMPILE,$(BUILD))

run: all
	$(BUILD)/bin/hexora

test: test-main test-sanitizers

# The browser tests run on the browser build, made first where emscripten is installed.
test-main: all
	@if command -v emcmake >/dev/null; then $(MAKE) --no-print-directory web; fi
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The unit tests again under ThreadSanitizer, then AddressSanitizer with UndefinedBehaviorSanitizer.
test-sanitizers:
	$(call CONFIGURE,build-tsan,Debug,-DHEXORA_SANITIZE=thread)
	$(call COMPILE,build-tsan)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j $(JOBS) -LE slow
	$(call CONFIGURE,build-asan,Debug,-DHEXORA_SANITIZE=address)
	$(call COMPILE,build-asan)
	cd build-asan && UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j $(JOBS) -LE slow

# Every benchmark program, then every script with the program built here; each within a time
# limit of two minutes, so one that hangs is named and the rest still run.
bench:
	@if command -v emcmake >/dev/null; then $(MAKE) --no-print-directory web; fi
	$(call CONFIGURE,build-bench,Release)
	$(call COMPILE,build-bench)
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
web: all
	emcmake cmake -S . -B $(WEB)/cmake -DCMAKE_BUILD_TYPE=Release -DHEXORA_WEB_DIR=$(CURDIR)/$(WEB) \
	  -DHEXORA_BOOKS=$(CURDIR)/$(BUILD)/share/hexora >/dev/null
	$(call COMPILE,$(WEB)/cmake)

serve: web
	node platform/web/serve.mjs $(WEB) $${PORT:-8080}

fuzz:
	$(call CONFIGURE,build-fuzz,RelWithDebInfo,-DCMAKE_CXX_COMPILER=clang++ -DHEXORA_FUZZ=ON)
	$(call COMPILE,build-fuzz)
	@# Absolute paths: the targets work in a directory of their own.
	@for f in build-fuzz/fuzz/*_fuzz; do \
	  n=$$(basename $$f _fuzz); mkdir -p build-fuzz/corpus/$$n; \
	  echo "== $$n for $(SECONDS) s"; \
	  $$f -max_total_time=$(SECONDS) -print_final_stats=1 -artifact_prefix=$(CURDIR)/build-fuzz/$$n- \
	    $(CURDIR)/build-fuzz/corpus/$$n $(CURDIR)/fuzz/corpus/$$n || exit 1; \
	done

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) build-tsan build-asan build-bench build-fuzz $(WEB)
