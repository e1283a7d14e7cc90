# The two commands of the README: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build play test sanitize bench clean

# Installs missing packages (needs root only when something is missing).
deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) > /dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds just the interpreter and the demo, then plays the demo in its own
# folder, where its saved game (GSAVE) is kept too.
play: configure
	cmake --build $(BUILD) -j $(JOBS) --target gloamdeep demo_database
	cd $(BUILD)/demo && ../gloamdeep

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target gloamdeep_bench
	$(BUILD)/gloamdeep_bench

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DGLOAMDEEP_SANITIZE=ON
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize
