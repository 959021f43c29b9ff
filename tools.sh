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

ff_build() { # ff_build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$(ff_jobs)"
}
