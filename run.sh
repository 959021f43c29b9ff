#!/usr/bin/env bash
# Builds folioframe and runs it. Without arguments it formats a bundled
# example script as a two-column script onto standard output; any arguments
# are passed to the program as they are.
set -euo pipefail
cd "$(dirname "$0")"
. ./tools.sh
ff_require_packages cmake g++ make
ff_build build -DFOLIOFRAME_TESTS=OFF -DFOLIOFRAME_BENCH=OFF >/dev/null
if [ $# -eq 0 ]; then
  exec build/folioframe --two-column examples/NATURE.ASC -o -
fi
exec build/folioframe "$@"
