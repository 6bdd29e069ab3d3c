#!/usr/bin/env bash
# The benchmark suite (./dev.sh bench runs it after building):
#   bench/run-bench.sh BUILD_FOLDER [SCRATCH_FOLDER] [--runs N] [--pets N] [--objects N]
# Makes its tables in SCRATCH_FOLDER (a new temporary folder, removed
# afterwards, when not given; about 550 MB), then prints every figure beside
# its anchor. Needs cc, dd and python3.
set -euo pipefail
exec python3 "$(dirname "$0")/run_bench.py" "$@"
