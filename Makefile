# The front door: `make run` plays the game, `make test` runs every test.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 12
GHOST_ARGS ?=

.PHONY: all deps deps-run run test tsan bench fuzz format format-check lint package docs clean

all: test

deps:
	@scripts/install-deps test

deps-run:
	@scripts/install-deps run

build/release/build.ninja: | deps-run
	cmake --preset release

build/debug/build.ninja: | deps
	cmake --preset debug

build/tsan/build.ninja: | deps
	cmake --preset tsan

run: deps-run build/release/build.ninja
	cmake --build --preset release --parallel $(JOBS) --target ghost
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
		build/release/app/ghost $(GHOST_ARGS); \
	else \
		echo "no display: running headless"; \
		build/release/app/ghost --headless --autoplay --levels 3 $(GHOST_ARGS); \
	fi

test: deps build/debug/build.ninja
	scripts/check-format
	cmake --build --preset debug --parallel $(JOBS)
	ctest --preset debug --parallel $(JOBS)
	scripts/lint build/debug $(JOBS)

# Every test label under ThreadSanitizer; tests/tsan.supp names the races it lets pass, each
# inside a library from outside, with the reason.
tsan: deps build/tsan/build.ninja
	cmake --build --preset tsan --parallel $(JOBS)
	G_SLICE=always-malloc TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp $(TSAN_OPTIONS)" ctest --preset tsan --parallel $(JOBS)

bench: deps
	bench/run

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz --parallel $(JOBS)
	FUZZ_SECONDS=$(FUZZ_SECONDS) fuzz/run

# Debian packages of the release build: build/release/packages/ghost_*.deb (the game) and
# libghost-dev_*.deb (the SDK).
package: deps-run build/release/build.ninja
	cmake --build --preset release --parallel $(JOBS)
	cd build/release && cpack

# The API reference of the installed headers: build/docs/html/index.html.
docs: deps
	@mkdir -p build/docs
	doxygen Doxyfile

format:
	git ls-files '*.h' '*.cpp' | xargs clang-format-14 -i

format-check: deps
	scripts/check-format

lint: build/debug/build.ninja
	scripts/lint build/debug $(JOBS)

clean:
	rm -rf build
