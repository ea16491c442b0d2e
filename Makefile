# Front door. Every target first installs whatever is missing (tools/bootstrap).
.PHONY: all bootstrap build windows test asan fuzz demo bench clean

RELEASE := build/release
WINDOWS := build/windows

all: build

bootstrap:
	@tools/bootstrap

build: bootstrap
	cmake --preset release
	cmake --build --preset release

# curvefields.exe, lineprobe.exe and mnlwriter.exe (mingw-w64, static, GUI subsystem) and
# the add-on zip.
windows: bootstrap
	cmake --preset windows
	cmake --build --preset windows
	tools/package-windows $(WINDOWS)

# Every suite: unit, widget and end-to-end on Linux, the end-to-end tables again against
# the Windows programs under wine, and the Windows dialog's own tests under wine.
test: bootstrap windows
	cmake --build --preset windows --target curvefields_win32_test
	cmake --preset release
	cmake --build --preset release
	ctest --preset release

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan: bootstrap
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

# Each libFuzzer target (the fuzz preset, clang) for FUZZ_SECONDS, starting from its kept
# corpus in fuzz/corpus/; fails on any finding and prints how to replay it.
FUZZ_SECONDS ?= 60
fuzz: bootstrap
	tools/fuzz $(FUZZ_SECONDS)

demo: build
	tools/demo $(RELEASE)

bench: build
	tools/bench $(RELEASE)

clean:
	rm -rf build
