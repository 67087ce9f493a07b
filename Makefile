# The everyday commands: `make demo`, `make test`, `make install`, `make package`,
# and `make window-demo` and `make screenshots`; for Windows, cross-built with
# mingw-w64, `make windows`, `make test-windows` (under wine) and
# `make package-windows`.
#
# The demo and the package have build directories of their own that build no
# test, so that they need only the build tools and ncurses (SDL2 and libpng
# only for the window and the screenshots). The Makefile's builds are
# development builds: warnings are errors there.
BUILD ?= build
DEMO_BUILD ?= $(BUILD)/demo
PACKAGE_BUILD ?= $(BUILD)/package
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
DESTDIR ?=

CONFIGURE = cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEK_WERROR=ON

.PHONY: all deps build test demo demo-build window-demo screenshots bench install package clean test-xterm test-sanitize fuzz-smoke windows test-windows package-windows

all: build

deps:
	@tools/ensure-deps.sh test

build: deps
	@$(CONFIGURE) -S . -B $(BUILD) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Only the program and the demo-board generator.
demo-build:
	@tools/ensure-deps.sh demo
	@$(CONFIGURE) -DBUILD_TESTING=OFF -S . -B $(DEMO_BUILD) >/dev/null
	@cmake --build $(DEMO_BUILD) -j $(JOBS) --target varnek make-demo-board

demo: demo-build
	@rm -rf $(BUILD)/demo-board
	@$(DEMO_BUILD)/tools/make-demo-board $(BUILD)/demo-board
	@cd $(BUILD)/demo-board && $(abspath $(DEMO_BUILD))/varnek

# The demo board in a window of its own: the VGA text screen (SDL2).
window-demo:
	@tools/ensure-deps.sh window
	@$(CONFIGURE) -DBUILD_TESTING=OFF -S . -B $(DEMO_BUILD) >/dev/null
	@cmake --build $(DEMO_BUILD) -j $(JOBS) --target varnek make-demo-board
	@rm -rf $(BUILD)/demo-board
	@$(DEMO_BUILD)/tools/make-demo-board $(BUILD)/demo-board
	@cd $(BUILD)/demo-board && $(abspath $(DEMO_BUILD))/varnek --window

# The README's pictures of the program's screens: docs/screenshots/*.png.
screenshots:
	@tools/ensure-deps.sh screenshots
	@$(CONFIGURE) -DBUILD_TESTING=OFF -S . -B $(DEMO_BUILD) >/dev/null
	@cmake --build $(DEMO_BUILD) -j $(JOBS) --target make-screenshots
	@$(DEMO_BUILD)/tools/make-screenshots docs/screenshots

# Every benchmark; the last, the real program as the SysOp waits for it,
# ends with each figure beside its goal.
bench: build
	@status=0; \
	for b in $(BUILD)/bench/*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ] && [ "$${b##*/}" != sysop_bench ]; then "$$b" || status=1; fi; \
	done; \
	$(BUILD)/bench/sysop_bench || status=1; \
	exit $$status

# The program and its manual page under $(DESTDIR)$(PREFIX).
install:
	@tools/ensure-deps.sh demo
	@$(CONFIGURE) -DBUILD_TESTING=OFF -DVARNEK_WINDOW=AUTO -S . -B $(PACKAGE_BUILD) >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target varnek manpage
	@DESTDIR="$(DESTDIR)" cmake --install $(PACKAGE_BUILD) --prefix "$(PREFIX)" --strip

# A Debian package of the program: $(PACKAGE_BUILD)/varnek_VERSION_ARCH.deb.
# It is the terminal program, the same on every build machine: without the
# window, so that it needs no SDL2 (nor X) where it is installed.
package:
	@tools/ensure-deps.sh package
	@$(CONFIGURE) -DBUILD_TESTING=OFF -DVARNEK_WINDOW=OFF -S . -B $(PACKAGE_BUILD) >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target varnek manpage
	@cd $(PACKAGE_BUILD) && cpack -G DEB >/dev/null
	@ls $(PACKAGE_BUILD)/*.deb

clean:
	@rm -rf $(BUILD) $(SANITIZE_BUILD) $(FUZZ_BUILD)

# Alt-D in a real xterm as it comes, on an X server without a screen.
test-xterm: build
	@tools/ensure-deps.sh xterm
	@bash tests/x11/xterm_alt_d.sh $(BUILD)/varnek $(BUILD)/tools/make-demo-board

# The whole suite under AddressSanitizer, UndefinedBehaviorSanitizer (any
# finding stops the test) and LeakSanitizer, in a build of its own. GCC's
# flow warnings misfire on instrumented code, so -Werror is off there; the
# benchmarks are left out.
SANITIZE_BUILD ?= build-asan
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEK_WERROR=OFF \
	  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
	  "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)" "-DCMAKE_EXE_LINKER_FLAGS=$(SANITIZE_FLAGS)" >/dev/null
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	@ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# Each libFuzzer harness built with clang 16, the whole tree instrumented,
# and run for FUZZ_SECONDS on its seed corpus in fuzz/corpus/.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 30
FUZZERS = con_device key_decoder retry_count form_set_config screen_image question_reader \
  records_dat user_lookup startup pcboard_dat dos_names
FUZZ_FLAGS = -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
fuzz-smoke:
	@tools/ensure-deps.sh fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBUILD_TESTING=OFF "-DCMAKE_CXX_FLAGS=$(FUZZ_FLAGS)" >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZERS))
	@tools/fuzz-smoke $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZERS)

# varnek.exe and the test program for 64-bit Windows, cross-built with
# mingw-w64's posix-threads compiler (cmake/mingw-w64-x86_64.cmake),
# statically: varnek.exe needs no DLL beyond Windows' own, which the build
# checks.
WINDOWS_BUILD ?= $(BUILD)/windows
WINDOWS_PACKAGE_BUILD ?= $(BUILD)/windows-package
WINDOWS_CONFIGURE = cmake -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEK_WERROR=ON
windows:
	@tools/ensure-deps.sh windows
	@$(WINDOWS_CONFIGURE) -S . -B $(WINDOWS_BUILD) >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target varnek varnek_tests
	@tools/windows-dlls $(WINDOWS_BUILD)/varnek.exe

# The suite under wine, headless, in a wine prefix of its own under
# $(BUILD)/wine; then varnek.exe in tmux on a demo board, beside the Linux
# program's list (the demo's own build gives both the program and the board).
test-windows: windows demo-build
	@bash tests/windows/run_tests.sh $(WINDOWS_BUILD) $(abspath $(BUILD))/wine
	@bash tests/windows/varnek_exe.sh $(WINDOWS_BUILD)/varnek.exe $(DEMO_BUILD)/varnek \
	  $(DEMO_BUILD)/tools/make-demo-board $(abspath $(BUILD))/wine

# A zip for Windows: varnek.exe, the README and the manual as text
# ($(WINDOWS_PACKAGE_BUILD)/varnek-VERSION-win64.zip).
package-windows:
	@tools/ensure-deps.sh windows
	@$(WINDOWS_CONFIGURE) -DBUILD_TESTING=OFF -S . -B $(WINDOWS_PACKAGE_BUILD) >/dev/null
	@cmake --build $(WINDOWS_PACKAGE_BUILD) -j $(JOBS) --target varnek windows-docs
	@tools/windows-dlls $(WINDOWS_PACKAGE_BUILD)/varnek.exe
	@cd $(WINDOWS_PACKAGE_BUILD) && cpack -G ZIP >/dev/null
	@ls $(WINDOWS_PACKAGE_BUILD)/*.zip
