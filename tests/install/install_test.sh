#!/bin/sh
# The install as a user meets it: `cmake --install` into a prefix of the
# test's own, then the installed programs run from another directory.
#   install_test.sh files   CMAKE BUILD_DIR SOURCE_DIR VERSION DEFAULT_PREFIX
#   install_test.sh manuals CMAKE BUILD_DIR SOURCE_DIR VERSION DEFAULT_PREFIX
# "files" checks what is installed and the programs' command line (and, with
# tmux, a start of the installed cardview on the installed tour); "manuals"
# shows every installed manual page through man and exits 77 (skipped) when
# man is not there.
set -eu

part=$1 cmake=$2 build=$3 source=$4 version=$5 default_prefix=$6
work=$(mktemp -d "${TMPDIR:-/tmp}/install-test-XXXXXX")
tmux_socket=$work/tmux.sock
cleanup() {
  if [ -S "$tmux_socket" ]; then
    tmux -S "$tmux_socket" kill-server 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; echo "FAIL: cmake --install" >&2; exit 1; }

# Runs "$@" in a directory of its own (not the build tree), keeping the
# status, standard output and standard error.
run_elsewhere() {
  rm -rf "$work/elsewhere" && mkdir "$work/elsewhere"
  set +e
  (cd "$work/elsewhere" && "$@" >"$work/out" 2>"$work/err" </dev/null)
  status=$?
  set -e
}

expect_status() { [ "$status" -eq "$1" ] || fail "$2: exit status $status, want $1"; }
expect_in() { grep -q -F -e "$2" "$work/$1" || fail "$3: no \"$2\" on $1: $(cat "$work/$1")"; }
expect_empty() { [ ! -s "$work/$1" ] || fail "$2: $1 is not empty: $(cat "$work/$1")"; }
expect_nothing_left() { [ -z "$(ls -A "$work/elsewhere")" ] || fail "$1 left files behind: $(ls -A "$work/elsewhere")"; }

check_files() {
  for f in bin/cardsel bin/cardview bin/mkdeck; do
    [ -x "$prefix/$f" ] || fail "$f is not installed as a program"
  done
  for page in cardsel cardview mkdeck; do
    [ -f "$prefix/share/man/man1/$page.1" ] || fail "share/man/man1/$page.1 is not installed"
  done

  # The tours as they are described, never a deck that ./run has changed.
  demo=$prefix/share/quilvar/demo
  for pair in demo.kun=demo.txt norvask.kun=cardview.txt; do
    deck=${pair%%=*} description=${pair#*=}
    "$prefix/bin/mkdeck" "$source/demo/$description" "$work/$deck" || fail "mkdeck $description"
    cmp -s "$work/$deck" "$demo/$deck" || fail "share/quilvar/demo/$deck is not demo/$description"
  done
  for doc in guide.txt keys.txt edit.txt view.txt viewedit.txt log/app.log log/batch.txt log/README; do
    "$prefix/bin/mkdeck" --sjis "$source/demo/$doc" "$work/doc" || fail "mkdeck --sjis $doc"
    cmp -s "$work/doc" "$demo/$doc" || fail "share/quilvar/demo/$doc is not demo/$doc in Shift-JIS"
  done

  # No path of the build or source tree among the programs' constants.
  for f in cardsel cardview mkdeck; do
    objcopy -O binary --only-section=.rodata "$prefix/bin/$f" "$work/rodata"
    for tree in "$build" "$source"; do
      ! grep -q -F -e "$tree" "$work/rodata" || fail "bin/$f names $tree"
    done
  done
}

check_command_line() {
  for program in cardsel cardview; do
    bin=$prefix/bin/$program
    run_elsewhere "$bin" --help
    expect_status 0 "$program --help"
    expect_in out "usage: $program" "$program --help"
    expect_in out "man $program" "$program --help"
    expect_empty err "$program --help"
    expect_nothing_left "$program --help"

    run_elsewhere "$bin" --version
    expect_status 0 "$program --version"
    [ "$(cat "$work/out")" = "$program $version" ] || fail "$program --version printed: $(cat "$work/out")"
    expect_empty err "$program --version"

    for wrong in --bogus -h x "--help --version" "--version extra"; do
      # shellcheck disable=SC2086 # the cases with two arguments split on purpose
      run_elsewhere "$bin" $wrong
      expect_status 2 "$program $wrong"
      expect_empty out "$program $wrong"
      expect_in err "usage: $program" "$program $wrong"
      expect_nothing_left "$program $wrong"
    done
  done
  expect_in err "unknown argument: extra" "cardview --version extra"
}

# A plain `cmake --install` goes to the configured prefix; DESTDIR puts it
# under the test's directory.
check_default_prefix() {
  DESTDIR=$work/dest "$cmake" --install "$build" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install without --prefix"; return; }
  for f in bin/cardsel bin/cardview bin/mkdeck share/man/man1/cardview.1 share/quilvar/demo/norvask.kun; do
    [ -e "$work/dest$default_prefix/$f" ] || fail "plain install: no $default_prefix/$f"
  done
}

# The installed cardview, started by PATH in a copy of the installed tour,
# shows card 1 of the tour and follows its first choice.
wait_for_screen() {
  tries=0
  until LC_ALL=C.UTF-8 tmux -S "$tmux_socket" capture-pane -p -t tour 2>/dev/null | grep -q -F -e "$1"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 600 ]; then
      fail "the installed cardview never showed \"$1\":"
      tmux -S "$tmux_socket" capture-pane -p -t tour >&2 || true
      return 1
    fi
    sleep 0.1
  done
}

check_installed_tour() {
  if ! command -v tmux >/dev/null; then
    echo "tmux is not installed: the installed cardview is not started"
    return
  fi
  cp -R "$prefix/share/quilvar/demo" "$work/tour"
  LC_ALL=C.UTF-8 tmux -u -S "$tmux_socket" -f /dev/null new-session -d -s tour -x 80 -y 25 \
    "cd '$work/tour' && PATH='$prefix/bin':/usr/bin:/bin LC_ALL=C.UTF-8 TERM=tmux-256color exec cardview"
  wait_for_screen "cardview の案内" || return 0
  tmux -S "$tmux_socket" send-keys -t tour 1
  wait_for_screen "数字キーで移動する" || return 0
  tmux -S "$tmux_socket" send-keys -t tour -
  tmux -S "$tmux_socket" kill-server 2>/dev/null || true
}

check_manuals() {
  if ! command -v man >/dev/null; then
    echo "SKIP: man is not installed (./test installs man-db and groff-base)"
    exit 77
  fi
  for page in cardsel cardview mkdeck; do
    file=$prefix/share/man/man1/$page.1
    set +e
    MANWIDTH=80 man --warnings -l "$file" >"$work/out" 2>"$work/err"
    status=$?
    set -e
    expect_status 0 "man -l $page.1"
    expect_empty err "man --warnings -l $page.1"
    expect_in out "$(echo "$page" | tr a-z A-Z)(1)" "man -l $page.1"
    [ "$(man --manpath="$prefix/share/man" -w "$page")" = "$file" ] || fail "man does not find $page in the prefix"
  done
  for page in cardsel cardview; do
    MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1" >"$work/out" 2>/dev/null
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "THE CARD FILE" FILES "EXIT STATUS" EXAMPLES; do
      grep -q -x -e "$section" "$work/out" || fail "$page.1 has no section $section"
    done
  done
}

case $part in
  files)
    check_files
    check_command_line
    check_default_prefix
    check_installed_tour
    ;;
  manuals) check_manuals ;;
  *)
    echo "usage: install_test.sh files|manuals CMAKE BUILD SOURCE VERSION DEFAULT_PREFIX" >&2
    exit 2
    ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "PASS: install.$part"
