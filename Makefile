# Front door. Every target first installs whatever is missing (tools/bootstrap).
.PHONY: all bootstrap build test demo bench clean

all: build

bootstrap:
	@tools/bootstrap

build: bootstrap
	cmake --preset release
	cmake --build --preset release

test: build
	ctest --preset release

demo: build
	tools/demo

clean:
	rm -rf build
