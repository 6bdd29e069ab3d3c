# Shortcuts for ./dev.sh, which needs nothing but bash on a fresh machine.
.PHONY: run test windows-test clean
run:
	./dev.sh run
test:
	./dev.sh test
windows-test:
	./dev.sh windows-test
clean:
	rm -rf build build-windows
