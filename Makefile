# The two set-up commands: `make run` builds and runs the tool, `make test` builds and runs every
# test. Both first install whatever Debian packages are missing.

# A fresh clone on a machine that has built the project before takes its objects from the
# compiler cache: paths below the checkout are hashed relative to it.
COMPILER_CACHE := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
CONFIGURE := -G Ninja $(COMPILER_CACHE)
RELEASE_DIR := build/release
ASAN_DIR := build/asan
TSAN_DIR := build/tsan
FUZZ_DIR := build/fuzz
FUZZ_SECONDS ?= 30
PREFIX ?= /usr/local

export ASAN_OPTIONS := detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS := halt_on_error=1:second_deadlock_stack=1:suppressions=$(CURDIR)/tests/thread-suppressions
export CTEST_OUTPUT_ON_FAILURE := 1

.PHONY: run test deps build fuzz tidy screenshot package package-check install performance-report

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(RELEASE_DIR) $(CONFIGURE) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) --target fenlowe fenlowe-demo-site packaged_documents

# Starts the bundled demo site in the background, runs the tool against it, and stops the site
# when the tool exits.
run: build
	bash scripts/run-with-demo-site $(RELEASE_DIR)

# The threaded tests (the non-GUI code's, and the gate through which workers reach the window's
# controls) run under ThreadSanitizer first, then each fuzz target for FUZZ_SECONDS seconds, then
# every test under AddressSanitizer and UndefinedBehaviorSanitizer, then the installed program is
# used as a person would, on a virtual X display, and last the Debian package is built from the
# release tree and checked by lintian.
test: deps
	cmake -S . -B $(TSAN_DIR) $(CONFIGURE) -DCMAKE_BUILD_TYPE=Debug -DFENLOWE_SANITIZE=thread -DFENLOWE_WITH_GUI=ON \
		-DFENLOWE_WARNINGS_AS_ERRORS=ON
	cmake --build $(TSAN_DIR)
	cd $(TSAN_DIR) && ctest -L threads -j2
	$(MAKE) --no-print-directory fuzz
	cmake -S . -B $(ASAN_DIR) $(CONFIGURE) -DCMAKE_BUILD_TYPE=Debug -DFENLOWE_SANITIZE=address,undefined \
		-DFENLOWE_WARNINGS_AS_ERRORS=ON
	cmake --build $(ASAN_DIR)
	$(MAKE) --no-print-directory tidy
	cd $(ASAN_DIR) && ctest -j2
	bash tests/app/use-the-installed-tool $(ASAN_DIR)
	$(MAKE) --no-print-directory package-check

# The fuzz targets, built with clang and libFuzzer apart from the other builds, each run
# FUZZ_SECONDS seconds (make fuzz FUZZ_SECONDS=600).
fuzz: deps
	cmake -S fuzz -B $(FUZZ_DIR) $(CONFIGURE) -DCMAKE_CXX_COMPILER=clang++ -DFENLOWE_WARNINGS_AS_ERRORS=ON
	cmake --build $(FUZZ_DIR)
	bash fuzz/run $(FUZZ_DIR) $(FUZZ_SECONDS)

# clang-tidy with the checks of .clang-tidy over the project's own sources (not the tests, fuzz
# targets or benchmarks), read from the ASan tree's compile database: build that tree first. Any
# finding fails. clang does not know every warning option GCC is given, hence the extra argument.
# About a minute and a half on two cores. Then no two source files may include each other's
# headers, directly or in a circle, and no file may include from a floor above its own
# (scripts/check-include-floors).
tidy: deps
	run-clang-tidy -p $(ASAN_DIR) -quiet -extra-arg=-Wno-unknown-warning-option \
		'$(CURDIR)/(app|search|sites|web|text|regex|platform|demo-site)/'
	python3 scripts/check-include-circles
	python3 scripts/check-include-floors

# A picture of the tool's window on a virtual display, written to docs/screenshot.png.
screenshot: deps
	bash scripts/screenshot

# A Debian package of the release build, written to build/release/fenlowe_<version>_<arch>.deb.
package: build
	cd $(RELEASE_DIR) && cpack

# The package of the release build, checked by lintian: an error or a warning fails. Only this
# build's package is left in the release tree, so the check reads no other.
package-check:
	rm -f $(RELEASE_DIR)/fenlowe_*.deb
	$(MAKE) --no-print-directory package
	timeout 300 lintian --fail-on error,warning --display-info $(RELEASE_DIR)/fenlowe_*.deb

# The release build installed under PREFIX: the programs, their manual pages, the desktop entry,
# the icons, the copyright and the changelog.
install: build
	cmake --install $(RELEASE_DIR) --prefix $(PREFIX)

# The benchmarks built in release mode, ten repetitions of each taken in turns, offscreen and on a
# virtual X server; each speed target judged on its whole spread, written to docs/performance.md.
performance-report: deps
	python3 bench/performance-report
