# The everyday commands: `make demo`, `make test`, `make install`, `make package`,
# and `make window-demo` and `make screenshots`.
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

.PHONY: all deps build test demo demo-build window-demo screenshots bench install package clean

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

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && "$$b"; done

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
	@rm -rf $(BUILD)
