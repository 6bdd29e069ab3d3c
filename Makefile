# Shortcuts for ./dev.sh, which needs nothing but bash on a fresh machine.
.PHONY: run test windows-check clean
run:
	./dev.sh run
test:
	./dev.sh test
windows-check:
	./dev.sh windows-check
clean:
	rm -rf build build-windows
