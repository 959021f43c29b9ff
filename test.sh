#!/usr/bin/env bash
# Builds everything and runs every test: once in a plain build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer. The tests are switched on
# whatever an earlier configuration left in the cache, and ctest fails when it
# finds no test.
set -euo pipefail
cd "$(dirname "$0")"
. ./tools.sh
ff_require_packages cmake g++ make libgtest-dev tmux python3 groff-base pkg-config libcairo2-dev libpango1.0-dev fonts-courier-prime fonts-dejavu-core poppler-utils libutf8proc-dev locales
ff_build build -DFOLIOFRAME_TESTS=ON -DFOLIOFRAME_BENCH=ON -DFOLIOFRAME_SANITIZE=OFF
ctest --test-dir build --output-on-failure --no-tests=error -j "$(ff_jobs)"
ff_build build-asan -DFOLIOFRAME_TESTS=ON -DFOLIOFRAME_SANITIZE=ON -DFOLIOFRAME_BENCH=OFF
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$(ff_jobs)"
