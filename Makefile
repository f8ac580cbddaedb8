# Two commands do everything on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts the wizard
#   make test   installs what is missing, builds, checks the sources' formatting and the launcher
#               script (pyflakes), runs the whole test suite once as shipped and once under
#               AddressSanitizer and UBSan, runs every fuzz target over its seeds and for a few
#               seconds (fuzz-smoke), then builds the Debian package and checks it installed
#               (deb-check)
#   make deb    builds the Debian package into build-deb/
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
DEB_DIR ?= build-deb
FUZZ_DIR ?= build-fuzz
# Seconds each fuzz target runs after its seeds in fuzz-smoke: eleven targets, about two minutes.
FUZZ_SECONDS ?= 8
JOBS ?= $(shell nproc)
SANITIZE_ENV = ASAN_OPTIONS=fast_unwind_on_malloc=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1

.PHONY: run test deps build build-sanitize sanitize-test deb deb-check bench format format-check launcher-check fuzz-smoke

deps:
	bash scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j$(JOBS)

build-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DORVEXA_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j$(JOBS)

run: build
	bash scripts/run.sh $(BUILD_DIR)/bin/orvexa

test: build build-sanitize
	$(MAKE) --no-print-directory format-check
	$(MAKE) --no-print-directory launcher-check
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)
	$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory fuzz-smoke
	$(MAKE) --no-print-directory deb-check

sanitize-test: build-sanitize
	$(SANITIZE_ENV) ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$(JOBS)

deb: deps
	bash scripts/build-deb.sh $(DEB_DIR) $(JOBS)

# Installs the package on this machine, checks it with a fixture package of the test build, and
# removes it again; needs root.
deb-check: deb build
	bash scripts/check-deb.sh $(DEB_DIR) $(BUILD_DIR)

# Builds the fuzz targets with clang in their own folder and runs each over its seeds and then for
# FUZZ_SECONDS; a crash or a broken invariant fails it, naming the input that shows it. A longer
# campaign: fuzz/run.sh 600.
fuzz-smoke: deps
	ORVEXA_FUZZ_BUILD=$(CURDIR)/$(FUZZ_DIR) ORVEXA_FUZZ_JOBS=$(JOBS) bash fuzz/run.sh $(FUZZ_SECONDS)

# libappimage, the peer that loading is compared with, is installed before configuring.
bench:
	bash scripts/deps.sh bench
	$(MAKE) build
	cmake --build $(BUILD_DIR) -j$(JOBS) --target orvexa_bench
	$(BUILD_DIR)/bench/orvexa_bench

# Needs no configured build folder, so it works on a fresh clone; outside a git
# checkout (an unpacked tarball) it formats whatever sources are there.
# Fails, naming the files, when a source is not as the project's .clang-format lays it out.
format-check: deps
	git ls-files -z -- '*.cpp' '*.h' '*.c' | xargs -0 -r clang-format --dry-run --Werror

# The launcher script and its body compile, and pyflakes finds nothing in them (no cache is written
# into the source tree).
launcher-check: deps
	python3 -c 'import sys; [compile(open(f, encoding="utf-8").read(), f, "exec") for f in sys.argv[1:]]' \
		data/runapp.py data/runapp_body.py
	pyflakes3 data/runapp.py data/runapp_body.py

format:
	if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then \
		git ls-files -z -- '*.cpp' '*.h' '*.c'; \
	else \
		find src tests bench fuzz \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 2>/dev/null; \
	fi | xargs -0 -r clang-format -i
