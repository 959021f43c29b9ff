# The Debian packages, in one place: the README lists the same (a test
# compares them). The build's part is what run.sh needs; test.sh needs the
# tests' part besides, bench/fuzz.sh the fuzzing part.
FF_BUILD_PACKAGES=(cmake g++ make pkg-config libutf8proc-dev libcairo2-dev libpango1.0-dev
  fonts-courier-prime fonts-dejavu-core fonts-wqy-microhei libboost-dev nlohmann-json3-dev libqrencode-dev zlib1g-dev)
FF_TEST_PACKAGES=(libgtest-dev tmux python3 groff-base poppler-utils locales ffmpeg python3-pypdf chromium
  chromium-driver python3-selenium)
FF_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Shared by run.sh and test.sh: checks the Debian packages the build needs,
# installs the missing ones when run as root, otherwise names them and fails.
ff_require_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "Installing missing packages: ${missing[*]}" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null ||
      { apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null; } ||
      { echo "Could not install: ${missing[*]}" >&2; return 1; }
  else
    echo "Missing Debian package(s): ${missing[*]} (install with: sudo apt-get install ${missing[*]})" >&2
    return 1
  fi
}

# Jobs for the builds and for ctest: every core unless FF_JOBS says otherwise.
ff_jobs() {
  echo "${FF_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

ff_build() { # ff_build DIR [cmake options...] [-- TARGET...]: every target unless named
  local dir=$1 options=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j "$(ff_jobs)" --target "$@"
  else
    cmake --build "$dir" -j "$(ff_jobs)"
  fi
}
