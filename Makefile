# `make run` installs what the program needs and starts it; `make test` installs what the tests
# need and runs them; `make install` puts the program `make` built, its launcher, desktop entry and
# icon under PREFIX (DESTDIR honoured) and `make uninstall` with the same PREFIX and DESTDIR takes
# them away again, by the install's own record, with or without a build folder. scripts/install-deps run|test|bench installs each set.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps program configure build run test test-all test-asan bench install uninstall
all: program

deps:
	scripts/install-deps test

# The program alone: the tests are configured only where their tools are installed, and not built.
program:
	$(CONFIGURE)
	cmake --build $(BUILD) --target vornkym -j $(JOBS)

configure: deps
	$(CONFIGURE) -DVK_TESTS=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run:
	scripts/install-deps run
	$(MAKE) program
	scripts/run-vornkym $(BUILD)/vornkym

# Both copy or remove what `make` built and build nothing, so `sudo make install` leaves the
# user's build folder as it was.
install:
	scripts/install-vornkym install $(BUILD) "$(PREFIX)" "$(DESTDIR)"

uninstall:
	scripts/install-vornkym uninstall $(BUILD) "$(PREFIX)" "$(DESTDIR)"

# The tests run in the users' Japanese locale (`deps` generates it): it sets Qt's fonts and so the
# windows' metrics. LC_ALL too, so that a caller's own locale settings cannot take its place.
TESTENV = LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
	  QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking --renderer-process-limit=2"

# All tests, then the Qt-free libraries', the re-indenter's, the socket component's, the editor's source
# writer's and the large-text memo's tests once more under AddressSanitizer (the corpus entries once, in
# the first run). The second stage runs even when the first failed, so a slow window test cannot hide a
# memory fault; make fails after both when either did. At the end it lists the entries that could not
# run here (tests that need root or user namespaces) and why.
test: build
	@rm -f $(BUILD)/Testing/make-test.log $(BUILD)-asan/Testing/make-test.log; \
	first=0; $(MAKE) --no-print-directory test-all || first=$$?; \
	second=0; $(MAKE) --no-print-directory test-asan || second=$$?; \
	for b in $(BUILD) $(BUILD)-asan; do \
	  skipped=$$(sed -n '/^The following tests did not run:/,/^$$/s/^[[:space:]]*[0-9]* - //p' $$b/Testing/make-test.log 2>/dev/null); \
	  [ -z "$$skipped" ] || { echo "make test: did not run in $$b (README, \"Tests that cannot run everywhere\"):"; \
	    echo "$$skipped" | sed 's/^/  /'; \
	    grep -h '; skipped$$' $$b/Testing/Temporary/LastTest.log 2>/dev/null | sort -u | sed 's/^/  why: /'; }; \
	done; \
	[ $$first -eq 0 ] || echo "make test: the tests failed (see above)"; \
	[ $$second -eq 0 ] || echo "make test: the AddressSanitizer stage failed (see above)"; \
	[ $$first -eq 0 ] && [ $$second -eq 0 ]

test-all:
	cd $(BUILD) && $(TESTENV) ctest --output-on-failure -j $(JOBS) --timeout 300 -O Testing/make-test.log

test-asan:
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DVK_ASAN=ON -DVK_TESTS=ON
	cmake --build $(BUILD)-asan --target tests_encoding tests_base tests_net tests_html webgui_webguitext_test tests_nettools \
	  htmledit_sourcewriter_test htmledit_snapshotread_test htmledit_editorlogic_test platform_largememo_test -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=0 $(TESTENV) ctest --output-on-failure -j $(JOBS) -LE corpus -R '^(encoding_|base_|net_|html_|webgui_webguitext_test|nettools_|htmledit_(sourcewriter|snapshotread|editorlogic)_test|platform_largememo_test)' --timeout 300 -O Testing/make-test.log

# The benchmarks' packages first, so that configuring finds Google Benchmark.
bench:
	scripts/install-deps bench
	$(MAKE) build
	bench/run-all $(BUILD)
