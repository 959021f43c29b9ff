#!/usr/bin/env bash
# Builds folioframe and runs it. Without arguments, in a terminal, it starts
# the interactive program in the examples folder, so that the file dialog
# lists the example scripts; without a terminal it formats a bundled example
# script as a two-column script onto standard output. Any arguments are
# passed to the program as they are.
set -euo pipefail
cd "$(dirname "$0")"
. ./tools.sh
ff_require_packages cmake g++ make libutf8proc-dev
ff_build build -DFOLIOFRAME_TESTS=OFF -DFOLIOFRAME_BENCH=OFF >/dev/null
if [ $# -eq 0 ]; then
  if [ -t 0 ] && [ -t 1 ]; then
    program="$PWD/build/folioframe"
    cd examples
    exec "$program"
  fi
  exec build/folioframe --two-column examples/NATURE.ASC -o -
fi
exec build/folioframe "$@"
