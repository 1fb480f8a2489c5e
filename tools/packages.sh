# Shared by ./run and ./test: the Debian packages the project needs, the
# check that installs the missing ones, and the build into build/.
# Sourced, not run: it only defines variables and functions.

# Compiler, build system, and the libraries the sources and tests link:
# tinfo (from ncurses) for the terminal, GoogleTest and Google Benchmark.
BUILD_PACKAGES=(cmake g++ make libgtest-dev libbenchmark-dev libncurses-dev pkg-config)

# The end-to-end tests run the programs inside tmux, and build a locale whose
# ambiguous-width characters are wide from glibc's charmaps (locales) and
# Unicode's EastAsianWidth.txt (unicode-data).
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" tmux locales unicode-data)

# Prints the packages among "$@" that are not installed.
missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      printf '%s\n' "$pkg"
    fi
  done
}

# Installs the packages among "$@" that are missing.  Only root can; anyone
# else is shown the command to run and the script stops, so that a build never
# half-runs without its tools.
ensure_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  if ((${#missing[@]} == 0)); then
    return 0
  fi

  local install="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "These packages are missing: ${missing[*]}" >&2
    echo "Install them as root with:" >&2
    echo "  $install" >&2
    exit 1
  fi
  echo "Installing missing packages: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
}

# Configures and builds into build/ at the top of the source tree.  Targets
# given as arguments limit the build to them; none builds everything.
build_project() {
  local root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  local targets=()
  if (($# > 0)); then
    targets=(--target "$@")
  fi
  cmake --build "$root/build" -j"$(nproc)" "${targets[@]}"
}
