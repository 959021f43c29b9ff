#!/usr/bin/env bash
# Builds everything and runs every test: once in a plain build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
. ./tools.sh
ff_require_packages cmake g++ make libgtest-dev tmux python3 libutf8proc-dev
ff_build build
ctest --test-dir build --output-on-failure -j 2
ff_build build-asan -DFOLIOFRAME_SANITIZE=ON -DFOLIOFRAME_BENCH=OFF
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure -j 2
