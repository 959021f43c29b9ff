#!/usr/bin/env bash
# Builds everything and runs every test: once in a plain build, once under
# AddressSanitizer and UndefinedBehaviorSanitizer; then the text tests once
# more in a build without the SSE2 paths, so that the scalar reading and
# measuring of text stays right. The tests are switched on whatever an earlier
# configuration left in the cache, and ctest fails when it finds no test.
set -euo pipefail
cd "$(dirname "$0")"
. ./tools.sh
ff_require_packages "${FF_BUILD_PACKAGES[@]}" "${FF_TEST_PACKAGES[@]}"
ff_build build -DFOLIOFRAME_TESTS=ON -DFOLIOFRAME_BENCH=ON -DFOLIOFRAME_SANITIZE=OFF -DFOLIOFRAME_PORTABLE=OFF
ctest --test-dir build --output-on-failure --no-tests=error -j "$(ff_jobs)"
ff_build build-asan -DFOLIOFRAME_TESTS=ON -DFOLIOFRAME_SANITIZE=ON -DFOLIOFRAME_BENCH=OFF -DFOLIOFRAME_PORTABLE=OFF
ASAN_OPTIONS=detect_leaks=0 ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$(ff_jobs)"
# Only the programs of the text tests are built here; each test carries its
# program's name as its label.
text_tests=(platform_tests formatter_tests prompter_tests source_text_tests)
ff_build build-portable -DFOLIOFRAME_TESTS=ON -DFOLIOFRAME_SANITIZE=OFF -DFOLIOFRAME_BENCH=OFF \
  -DFOLIOFRAME_PORTABLE=ON -- "${text_tests[@]}"
ctest --test-dir build-portable --output-on-failure --no-tests=error -j "$(ff_jobs)" \
  -L "^($(IFS='|'; echo "${text_tests[*]}"))\$"
