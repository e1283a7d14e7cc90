# The two commands of the README: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps configure build play test lint sanitize release package package-check bench fuzz map web web-test web-bench vscode clean

# Developer and CI builds treat warnings as errors; plain CMake does not.
DEV_FLAGS = -DGLOAMDEEP_WERROR=ON

# Installs missing packages (needs root only when something is missing).
deps:
	scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) $(CMAKE_FLAGS) > /dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Builds what playing needs, then plays the demo (compiled into
# build/play/glo1) with gloam play in its own folder, where its saved game
# (GSAVE) is kept too. One line per step; the steps' own output goes to
# build/play-build.log, shown only when a step fails.
play:
	@mkdir -p $(BUILD); log=$(BUILD)/play-build.log; : > $$log; \
	step() { echo "$$1"; shift; "$$@" >> $$log 2>&1 || { cat $$log; echo "make play: failed; the log is $$log"; exit 1; }; }; \
	step "Installing what is missing..." scripts/install-deps && \
	step "Configuring..." cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEV_FLAGS) $(CMAKE_FLAGS) && \
	step "Building the player and the demo..." cmake --build $(BUILD) -j $(JOBS) --target gloam gloamdeep demo_database
	@cd $(BUILD)/play && ../gloam play

# One table of play, trace, in-process, start-up and toolkit figures (Release).
bench: deps
	bench/run.sh

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The format of every tracked C++ file, clang-tidy over src/, and src/ built
# with -Wshadow -Wconversion, each an error on its first finding
# (scripts/lint; the interpreter is built for it in $(BUILD)-lint).
lint:
	scripts/install-deps lint
	scripts/lint $(BUILD)-lint $(JOBS)

# The same suite under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DGLOAMDEEP_SANITIZE=ON $(DEV_FLAGS)
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	ctest --test-dir $(BUILD)-sanitize --output-on-failure -j $(JOBS)

# Release builds as a packager makes them (-O3), with g++ and with clang, each
# warning-free and passing the suite.
release: deps
	cmake -S . -B $(BUILD)-release -DCMAKE_BUILD_TYPE=Release $(DEV_FLAGS) > /dev/null
	cmake --build $(BUILD)-release -j $(JOBS)
	ctest --test-dir $(BUILD)-release --output-on-failure -j $(JOBS)
	cmake -S . -B $(BUILD)-release-clang -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ $(DEV_FLAGS) > /dev/null
	cmake --build $(BUILD)-release-clang -j $(JOBS)
	ctest --test-dir $(BUILD)-release-clang --output-on-failure -j $(JOBS)

# The Debian package, build-package/gloamdeep_VERSION_amd64.deb: a Release
# build with Debian's hardening flags, installed under /usr (the game in
# /usr/games), stripped, its dependencies found by dpkg-shlibdeps; then
# lintian on it, which fails this on an error.
PACKAGE_BUILD = $(BUILD)-package
package: deps
	scripts/install-deps package
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all; \
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr -DGLOAMDEEP_GAMES_BINDIR=games -DGLOAMDEEP_DEBIAN_DOCS=ON \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" $(DEV_FLAGS) > /dev/null
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	rm -f $(PACKAGE_BUILD)/gloamdeep_*.deb
	cd $(PACKAGE_BUILD) && cpack > cpack.log || { cat cpack.log; exit 1; }
	lintian --fail-on error $(PACKAGE_BUILD)/gloamdeep_*_amd64.deb

# Installs the package system-wide with dpkg, tries what it installed, and
# removes it again: it needs root and refuses when gloamdeep is installed
# already. CI runs it.
package-check: package
	scripts/check-package $(PACKAGE_BUILD)/gloamdeep_*_amd64.deb

# Replays the kept fuzz inputs, then fuzzes every target for FUZZ_SECONDS each
# (clang; see docs/robustness.md).
FUZZ_SECONDS ?= 60
fuzz: deps
	BUILD=$(BUILD)-fuzz fuzz/run.sh $(FUZZ_SECONDS)

# Redraws the demo's map from its source (Graphviz is installed if missing).
map: configure
	scripts/install-deps map
	cmake --build $(BUILD) -j $(JOBS) --target gloam
	$(BUILD)/gloam map games/gloamdeep/gloamdeep.gloam -o games/gloamdeep/map.dot
	dot -Tsvg games/gloamdeep/map.dot -o games/gloamdeep/map.svg

# Play in the browser: $(WEB_BUILD)/site/ holds the page, its one script,
# the WebAssembly module and the demo's database (a native gloam compiles
# it). Debian's emscripten runs its optimizer under node, which finds
# Debian's acorn module only through NODE_PATH.
WEB_BUILD ?= build-web
WEB_NODE_PATH = /usr/share/nodejs
web: configure
	scripts/install-deps web
	cmake --build $(BUILD) -j $(JOBS) --target gloam
	NODE_PATH=$(WEB_NODE_PATH) emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release $(DEV_FLAGS) \
	  -DGLOAMDEEP_NATIVE_GLOAM=$(abspath $(BUILD))/gloam > /dev/null
	NODE_PATH=$(WEB_NODE_PATH) cmake --build $(WEB_BUILD) -j $(JOBS)

# The test and benchmark scripts' node packages, from the lock file, in the
# build tree.
WEB_NODE = $(WEB_BUILD)/node
$(WEB_NODE)/node_modules/.package-lock.json: tests/web/package.json tests/web/package-lock.json tests/web/.npmrc
	mkdir -p $(WEB_NODE)
	cp tests/web/package.json tests/web/package-lock.json tests/web/.npmrc $(WEB_NODE)/
	cd $(WEB_NODE) && npm ci --no-progress

# The environment of the browser's tests and benchmark: the site, the native
# gloamdeep and gloam they compare the page with, the clock shim that fixes
# gloamdeep's clock, and Chromium (CHROMIUM, or the one on PATH).
WEB_ENV = NODE_PATH=$(abspath $(WEB_NODE))/node_modules \
	GLOAMDEEP_SITE=$(abspath $(WEB_BUILD))/site \
	GLOAMDEEP_SCREENSHOTS=$(abspath $(WEB_BUILD))/screenshots \
	GLOAMDEEP_BINARY=$(abspath $(BUILD))/gloamdeep GLOAM_BINARY=$(abspath $(BUILD))/gloam \
	CLOCK_SHIM=$(abspath $(BUILD))/bench/libgloamdeep_clock_shim.so

# Playwright drives the system's Chromium headless through the page.
web-test: web $(WEB_NODE)/node_modules/.package-lock.json
	cmake --build $(BUILD) -j $(JOBS) --target gloamdeep gloamdeep_clock_shim
	$(WEB_ENV) node --test tests/web/*.test.js

# The site's size and the page's speed (bench/web.js).
web-bench: web $(WEB_NODE)/node_modules/.package-lock.json
	$(WEB_ENV) node bench/web.js

# The VS Code extension, $(VSCODE_BUILD)/gloam-VERSION.vsix: editors/vscode/
# with the TextMate grammar it links to and the licence, its node packages
# from the lock file (from npm's cache when they are there), packed by vsce.
# The packages' install scripts are not run: packing needs none of them.
VSCODE_BUILD ?= $(BUILD)-vscode
vscode:
	scripts/install-deps web
	rm -rf $(VSCODE_BUILD)
	mkdir -p $(VSCODE_BUILD)
	cp -RL editors/vscode/. $(VSCODE_BUILD)/
	cp LICENSE $(VSCODE_BUILD)/
	cd $(VSCODE_BUILD) && npm ci --prefer-offline --ignore-scripts --no-progress
	cd $(VSCODE_BUILD) && node_modules/.bin/vsce package --allow-missing-repository \
	  --out gloam-$$(node -p 'require("./package.json").version').vsix

clean:
	rm -rf $(BUILD) $(BUILD)-lint $(BUILD)-sanitize $(BUILD)-release $(BUILD)-release-clang $(BUILD)-fuzz $(PACKAGE_BUILD) $(WEB_BUILD) $(VSCODE_BUILD)
