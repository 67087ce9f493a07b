# The everyday commands: `make demo` and `make test`.
#
# The demo has a build directory of its own that builds no test, so that they need only the build tools and ncurses. The Makefile's
# builds are development builds: warnings are errors there.
BUILD ?= build
DEMO_BUILD ?= $(BUILD)/demo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

CONFIGURE = cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEK_WERROR=ON

.PHONY: all deps build test demo demo-build bench clean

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

bench: build
	@for b in $(BUILD)/bench/*; do [ -x "$$b" ] && "$$b"; done

clean:
	@rm -rf $(BUILD)
