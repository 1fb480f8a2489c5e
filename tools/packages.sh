# Shared by ./run and ./test: the Debian packages the project needs, the
# check that installs the missing ones, and the build into build/.
# Sourced, not run: it only defines variables and functions.

# Compiler, build system, and the library the programs link: tinfo (from
# ncurses) for the terminal.  The compiler brings the sanitizers' run-time
# libraries with it.
BUILD_PACKAGES=(cmake g++ make libncurses-dev pkg-config)

# The tests link GoogleTest.  The end-to-end tests run the programs inside
# tmux, and build a locale whose ambiguous-width characters are wide from
# glibc's charmaps (locales) and Unicode's EastAsianWidth.txt (unicode-data).
# The install test shows the manual pages through man (man-db, groff-base);
# the deck tool's tests draw maps with Graphviz and open the web pages in
# headless Chromium; the package test makes the Debian package (dpkg-dev for
# its dependencies) and has lintian judge it.  All of them stay optional for
# the programs themselves.
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" libgtest-dev tmux locales unicode-data man-db groff-base chromium graphviz
  dpkg-dev lintian)

# The benchmarks link Google Benchmark and measure against ripgrep.
BENCH_PACKAGES=("${BUILD_PACKAGES[@]}" libbenchmark-dev ripgrep)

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

# Configures and builds into the directory $1 at the top of the source tree
# (RelWithDebInfo unless the options say otherwise).  The CMake options
# follow; targets after "--" limit the build to them, none builds everything.
build_tree() {
  local root dir options=() targets=()
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  dir=$root/$1
  shift
  while (($# > 0)) && [[ $1 != -- ]]; do
    options+=("$1")
    shift
  done
  if (($# > 0)); then
    shift
    if (($# > 0)); then
      targets=(--target "$@")
    fi
  fi
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}"
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}

# Configures and builds into build/ what the programs need, with or without
# GoogleTest (./test may have asked for it in the same directory before).
# Targets given as arguments limit the build to them; none builds everything.
build_project() {
  build_tree build -DREQUIRE_TESTS=OFF -- "$@"
}
