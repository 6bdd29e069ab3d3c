# make run   installs what is missing, builds, and starts the editor
# make test  installs what is missing, builds, and runs every test
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: run test build deps windows-check clean

run: build
	./scripts/run-editor.sh $(BUILD)/app/tbledit

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

deps:
	./scripts/install-deps.sh

# Compiles the core and its tests for Windows with mingw-w64.
windows-check:
	TBL_WINDOWS_CHECK=1 ./scripts/install-deps.sh
	cmake -S . -B $(BUILD)-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DTBL_BUILD_GUI=OFF -DTBL_BUILD_CLI=OFF -DTBL_BUILD_TESTS=OFF -DTBL_BUILD_BENCH=OFF >/dev/null
	cmake --build $(BUILD)-windows -j $(JOBS)

clean:
	rm -rf $(BUILD) $(BUILD)-windows
