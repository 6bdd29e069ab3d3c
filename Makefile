# Shortcuts for ./dev.sh, which needs nothing but bash on a fresh machine.
.PHONY: run test windows-test package package-test screenshots clean
run:
	./dev.sh run
test:
	./dev.sh test
windows-test:
	./dev.sh windows-test
package:
	./dev.sh package
package-test:
	./dev.sh package-test
screenshots:
	./dev.sh screenshots
clean:
	rm -rf build build-windows build-package
