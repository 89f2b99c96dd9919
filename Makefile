# QnView: the set-up commands are `make run`, `make test` and `make deb`.
# Both install what is missing (tools/install-deps), configure with CMake + Ninja and build.

RELEASE := build/release
TESTING := build/test
FUZZING := build/fuzz
STORE   := $(RELEASE)/bin/scrnsav
JOBS    ?= $(shell nproc)

# Sanitizer findings fail the run; the only suppressions are the proven ones in tests/lsan.supp.
export ASAN_OPTIONS  := detect_leaks=1:abort_on_error=0:halt_on_error=1
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS  := suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0
export QT_QPA_PLATFORM ?= offscreen

.PHONY: run test test-debian13 deb deb-debian13 deps release testbuild demo-store fuzz fuzz-pack fuzz-link fuzz-png bench workday clean

run: release demo-store
	@if [ -z "$${DISPLAY:-}" ] && [ -z "$${WAYLAND_DISPLAY:-}" ]; then \
	    echo "QnView is built ($(RELEASE)/bin/qnview) and its demo store is in $(STORE),"; \
	    echo "but there is no display to show its window on (DISPLAY and WAYLAND_DISPLAY are unset)."; \
	    echo "Run 'make run' from a desktop session, or (with the package xvfb): xvfb-run $(RELEASE)/bin/qnview"; \
	else \
	    QT_QPA_PLATFORM= $(RELEASE)/bin/qnview; \
	fi

# CTEST_ARGS narrows the run, for example make test CTEST_ARGS='-R e2e_'.
test: testbuild
	cd $(TESTING) && ctest --output-on-failure -j $(JOBS) --timeout 600 $(CTEST_ARGS)

# What building and running need; the tests' packages (their desktops among them) only for make test.
deps:
	@tools/install-deps

# The same on Debian 13, from a machine of another release: a Debian 13 tree made from Debian's registry
# and kept in /var/cache/qnview/debian13, with a build folder of its own, build/debian13 (tools/debian13).
test-debian13:
	tools/debian13 test JOBS=$(JOBS) $(if $(CTEST_ARGS),"CTEST_ARGS=$(CTEST_ARGS)")

deb-debian13:
	tools/debian13 deb JOBS=$(JOBS)
	cp build/debian13/qnview_*~deb13_amd64.deb build/

# The Debian package build/qnview_<version>~deb<release>_amd64.deb for the release it is built on, from
# the optimised build of the two programs. Configured for /usr, where the package puts them: the desktop
# entries and the systemd unit name the programs there.
deb:
	@WITH_DEB=1 tools/install-deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQNVIEW_TESTS=OFF >/dev/null
	cmake --build $(RELEASE) -j $(JOBS) --target qnview qnview-capture packaging_files
	rm -f $(RELEASE)/qnview_*.deb
	cd $(RELEASE) && cpack -G DEB
	cp $(RELEASE)/qnview_*_amd64.deb build/

PROGRAMS := qnview qnview-capture mkstore
BENCHES  := bench_scan bench_fill bench_capture bench_show bench_live bench_ocr bench_archive bench_summary bench_unchanged bench_export bench_front_window bench_blank bench_space

release: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DQNVIEW_TESTS=OFF >/dev/null
	cmake --build $(RELEASE) -j $(JOBS) --target $(PROGRAMS)

testbuild:
	@WITH_TESTS=1 tools/install-deps
	cmake -S . -B $(TESTING) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQNVIEW_WERROR=ON -DQNVIEW_SANITIZE=ON >/dev/null
	cmake --build $(TESTING) -j $(JOBS)

# A demo store of three days (today and the two before it) when there is none yet.
demo-store: release
	@if [ ! -d $(STORE) ]; then \
	    echo "Writing a demo store into $(STORE)"; \
	    $(RELEASE)/bin/mkstore --out $(STORE) --days 3 --captures 120 --interval 180 --seed 1; \
	fi

# libFuzzer targets, built with clang outside the test build, started from a seed corpus of the project's
# own making. FUZZ_SECONDS sets the run length; findings land in $(FUZZING)/artifacts.
FUZZ_SECONDS ?= 600
fuzz:
	@WITH_FUZZ=1 tools/install-deps
	cmake -S . -B $(FUZZING) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQNVIEW_FUZZ=ON >/dev/null
	cmake --build $(FUZZING) -j $(JOBS) --target fuzz_jpeg fuzz_jpeg_seeds
	mkdir -p $(FUZZING)/corpus $(FUZZING)/artifacts
	$(FUZZING)/bin/fuzz_jpeg_seeds $(FUZZING)/corpus
	$(FUZZING)/bin/fuzz_jpeg -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -timeout=30 \
	    -dict=fuzz/jpeg.dict -artifact_prefix=$(CURDIR)/$(FUZZING)/artifacts/ $(FUZZING)/corpus

# The thumbnail cache's pack reader, the same way, from packs the cache's own writer makes.
fuzz-pack:
	@WITH_FUZZ=1 tools/install-deps
	cmake -S . -B $(FUZZING) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQNVIEW_FUZZ=ON >/dev/null
	cmake --build $(FUZZING) -j $(JOBS) --target fuzz_pack fuzz_pack_seeds
	mkdir -p $(FUZZING)/pack-corpus $(FUZZING)/artifacts
	$(FUZZING)/bin/fuzz_pack_seeds $(FUZZING)/pack-corpus
	$(FUZZING)/bin/fuzz_pack -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -timeout=30 \
	    -artifact_prefix=$(CURDIR)/$(FUZZING)/artifacts/ $(FUZZING)/pack-corpus

# Both ends of the capture service's link, from a seed of each kind of line.
fuzz-link:
	@WITH_FUZZ=1 tools/install-deps
	cmake -S . -B $(FUZZING) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQNVIEW_FUZZ=ON >/dev/null
	cmake --build $(FUZZING) -j $(JOBS) --target fuzz_link
	mkdir -p $(FUZZING)/link-corpus $(FUZZING)/artifacts
	printf 'WM_KORVEXSETQN 0 0\n' >$(FUZZING)/link-corpus/setup
	printf 'QNLINK 1 PAUSE-UNTIL 1765896000\n' >$(FUZZING)/link-corpus/pause-until
	printf 'QNLINK 1 STATUS failing X11 1765895940 - No screen\n' >$(FUZZING)/link-corpus/status
	$(FUZZING)/bin/fuzz_link -max_total_time=$(FUZZ_SECONDS) -max_len=1100 \
	    -artifact_prefix=$(CURDIR)/$(FUZZING)/artifacts/ $(FUZZING)/link-corpus

# The capture service's PNG reader, from PNGs of every kind Qt writes and hand-made ones with every row filter.
# Screenshots are large, but a few kilobytes reach every path of the reader. libpng's complaints about the
# damaged files are muted (-close_fd_mask=2); the fuzzer's own report and the sanitizers' still show.
fuzz-png:
	@WITH_FUZZ=1 tools/install-deps
	cmake -S . -B $(FUZZING) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQNVIEW_FUZZ=ON >/dev/null
	cmake --build $(FUZZING) -j $(JOBS) --target fuzz_png fuzz_png_seeds
	mkdir -p $(FUZZING)/png-corpus $(FUZZING)/artifacts
	$(FUZZING)/bin/fuzz_png_seeds $(FUZZING)/png-corpus
	$(FUZZING)/bin/fuzz_png -max_total_time=$(FUZZ_SECONDS) -max_len=8192 -rss_limit_mb=2048 -malloc_limit_mb=512 \
	    -timeout=30 -close_fd_mask=2 -artifact_prefix=$(CURDIR)/$(FUZZING)/artifacts/ $(FUZZING)/png-corpus

# bench_capture and bench_front_window capture on the tests' headless Wayland desktop. One bench with its
# options, for example on Debian 13: tools/debian13 bench BENCHES=bench_archive "BENCH_ARGS=--codec h264".
BENCH_ARGS ?=
bench: release
	@WITH_TESTS=1 tools/install-deps
	cmake --build $(RELEASE) -j $(JOBS) --target $(BENCHES)
	@for b in $(BENCHES); do echo "== $$b"; $(RELEASE)/bin/$$b $(BENCH_ARGS) || exit 1; done

# A working day of real programs for bench_archive, recorded by qnview-capture on the headless Wayland desktop
# (240 captures, 20 minutes): make bench BENCHES=bench_archive "BENCH_ARGS=--day build/workday/scrnsav/DAY".
workday: release
	@WITH_TESTS=1 tools/install-deps
	rm -rf build/workday
	sh bench/record_workday.sh $(RELEASE)/bin/qnview-capture $(RELEASE)/bin/help.html \
	    platform/video/video_archive.cpp build/workday

clean:
	rm -rf build
