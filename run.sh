#!/usr/bin/env bash
# Builds folioframe and runs it. Without arguments, in a terminal, it starts
# the interactive program in the examples folder, so that the file dialog
# lists the example scripts; without a terminal it formats a bundled example
# script as a two-column script onto standard output. Any arguments are
# passed to the program as they are. It builds in build-run/, a folder of its
# own, so that the test build in build/ keeps its settings.
set -euo pipefail
cd "$(dirname "$0")"
. ./tools.sh
ff_require_packages "${FF_BUILD_PACKAGES[@]}"
ff_build build-run -DFOLIOFRAME_TESTS=OFF -DFOLIOFRAME_BENCH=OFF >/dev/null
if [ $# -eq 0 ]; then
  if [ -t 0 ] && [ -t 1 ]; then
    program="$PWD/build-run/folioframe"
    cd examples
    exec "$program"
  fi
  exec build-run/folioframe --two-column examples/NATURE.ASC -o -
fi
exec build-run/folioframe "$@"
