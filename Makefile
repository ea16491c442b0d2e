# Front door. Every target first installs the Debian packages it needs that are missing
# (tools/bootstrap with the target's group; it uses sudo when not run as root).
.PHONY: all bootstrap build windows test check asan fuzz demo bench clean

RELEASE := build/release
WINDOWS := build/windows

all: build

bootstrap:
	@tools/bootstrap

build:
	@tools/bootstrap build
	cmake --preset release
	cmake --build --preset release

# curvefields.exe, lineprobe.exe and mnlwriter.exe (mingw-w64, static, GUI subsystem), the
# Windows test programs that run under wine, and the add-on's package.
windows:
	@tools/bootstrap windows
	cmake --preset windows
	cmake --build --preset windows
	cmake --build --preset windows --target curvefields_win32_test
	tools/package-windows $(WINDOWS)

# Every suite: unit, widget and end-to-end on Linux, the end-to-end tables again against
# the Windows programs under wine, and the Windows dialog's own tests under wine.
test: windows
	@tools/bootstrap test
	cmake --preset release
	cmake --build --preset release
	ctest --preset release; status=$$?; tools/skipped $(RELEASE); exit $$status

# One suite, built first: make check SUITE=lineprobe runs every test whose name starts
# with "lineprobe." (SUITE=wine.lineprobe: the same table against lineprobe.exe under wine,
# which builds the Windows programs first). SUITE is a CTest name prefix: platform,
# platform_tool, lineprobe, mnlwriter, curvefields, or any of them after "wine.".
SUITE ?=
check: $(if $(filter wine.%,$(SUITE)),windows)
	@[ -n "$(SUITE)" ] || { echo "make check: name a suite, e.g. make check SUITE=lineprobe" >&2; exit 2; }
	@tools/bootstrap test
	cmake --preset release
	cmake --build --preset release
	ctest --preset release -R '^$(subst .,\.,$(SUITE))\.'; status=$$?; tools/skipped $(RELEASE); exit $$status

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	@tools/bootstrap test
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan; status=$$?; tools/skipped build/asan; exit $$status

# Each libFuzzer target (the fuzz preset, clang) for FUZZ_SECONDS, starting from its kept
# corpus in fuzz/corpus/; fails on any finding and prints how to replay it.
FUZZ_SECONDS ?= 60
fuzz:
	@tools/bootstrap fuzz
	tools/fuzz $(FUZZ_SECONDS)

# Builds only the three programs and the demo's drawing tool, then runs each on the sample
# data shipped in the repository.
demo:
	@tools/bootstrap demo
	cmake --preset release
	cmake --build --preset release --target curvefields lineprobe mnlwriter lineprobe_svg
	tools/demo $(RELEASE)

# Times lineprobe against its peers (bench/README.md); the table goes to bench/results/.
bench:
	@tools/bootstrap bench
	cmake --preset release
	tools/bench $(RELEASE)

clean:
	rm -rf build
