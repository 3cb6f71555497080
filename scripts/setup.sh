# Shared by ./run and ./test: install missing Debian packages, configure and build into build/.
# Sourced, not run; expects TOLLMARK_ROOT to be the repository's top folder.

# qt6-svg-dev writes lg4's charts as SVG. qt6-qpa-plugins brings the X11 and Wayland platforms,
# for windows on a real display; the window tests and the end-to-end tests run on a private X
# server (xvfb), read it back through libxcb or xwininfo (x11-utils) and click and type with
# xdotool.
# locales brings locale-gen, for the locales below; python3 reads exports back in the tests.
# tzdata holds the time zones the tests put the clock in, and faketime pins tollmark's clock in
# an end-to-end session across a change of the clocks.
# openbox and icewm are the window managers the window tests run Tollmark under, and tesseract-ocr
# reads the meter's caption back from a picture of the screen; dbus-daemon and dbus-bin (its monitor)
# make a session bus on which the tests see the desktop notification.
# scdoc makes the manual pages, which man (man-db) shows to the test that holds them against each
# program's --help; desktop-file-utils and appstream validate the menu entry and the metadata, and
# bash-completion runs lg4's completion in its test. clang (with its sanitizer runtimes,
# libclang-rt) builds ./test's checking build and the fuzz targets; llvm brings llvm-symbolizer,
# which the sanitizers need to match their suppressions by function name (without it a program of
# that build warns on its standard error at exit, which the tests that read it would see).
TOLLMARK_PACKAGES=(g++ clang libclang-rt-14-dev llvm cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev qt6-qpa-plugins libgl-dev libgtest-dev libgmock-dev libbenchmark-dev clang-format xvfb xdotool libxcb1-dev x11-utils locales python3 tzdata faketime openbox icewm tesseract-ocr tesseract-ocr-eng dbus-daemon dbus-bin scdoc desktop-file-utils appstream man-db bash-completion)

# Locales the tests start programs under, to see money shown in the user's own format.
TOLLMARK_LOCALES=(de_DE.UTF-8 en_US.UTF-8)

tollmark_missing_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  echo "${missing[@]}"
}

# Installs the given packages when missing: as root directly, else through sudo when it works
# without a password prompt we cannot answer, else prints the exact command and stops.
tollmark_ensure_packages() {
  local missing
  missing=$(tollmark_missing_packages "$@")
  [ -z "$missing" ] && return 0
  echo "Tollmark needs these Debian packages: $missing"
  local cmd=(apt-get install -y --no-install-recommends $missing)
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
    DEBIAN_FRONTEND=noninteractive "${cmd[@]}" || return 1
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
    sudo DEBIAN_FRONTEND=noninteractive "${cmd[@]}" || return 1
  else
    echo "Cannot install them without root. Run this as root, then try again:" >&2
    echo "  apt-get update && ${cmd[*]}" >&2
    return 1
  fi
}

# The given locales (de_DE.UTF-8 ...) that the machine lacks.
tollmark_missing_locales() {
  local have missing=() l
  have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | tr -d '-')
  for l in "$@"; do
    grep -qx "$(echo "$l" | tr 'A-Z' 'a-z' | tr -d '-')" <<<"$have" || missing+=("$l")
  done
  echo "${missing[@]}"
}

# Generates the given locales when missing (enabled in /etc/locale.gen, then locale-gen), as root
# or through sudo as tollmark_ensure_packages does.
tollmark_ensure_locales() {
  local missing
  missing=$(tollmark_missing_locales "$@")
  [ -z "$missing" ] && return 0
  echo "Tollmark's tests need these locales: $missing"
  local script='for l in '"$missing"'; do
    grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" >>/etc/locale.gen
  done
  locale-gen'
  if [ "$(id -u)" -eq 0 ]; then
    sh -c "$script" >/dev/null || return 1
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    sudo sh -c "$script" >/dev/null || return 1
  else
    echo "Cannot make them without root. Run this as root, then try again:" >&2
    echo "  for l in $missing; do echo \"\$l UTF-8\" >>/etc/locale.gen; done; locale-gen" >&2
    return 1
  fi
}

# Parallel jobs for building and testing: $TOLLMARK_JOBS when set (a machine shared with other
# work), else every processor.
tollmark_jobs() {
  local n=${TOLLMARK_JOBS:-}
  [ -n "$n" ] || n=$(nproc 2>/dev/null || echo 2)
  echo "$n"
}

# Optimised, with line tables for debuggers, profilers and sanitizer reports: full debug
# information (-g) would double the compile time of a 2-core machine for no use in a test run.
# Assertions stay on (no NDEBUG): ./test runs the very build ./run starts, and an assertion that
# the tests never run checks nothing.
TOLLMARK_OPTIMIZE="-O2 -g1"

# tollmark_build BUILD_DIR [cmake options...]
tollmark_build() {
  local dir=$1
  shift
  cmake -S "$TOLLMARK_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$TOLLMARK_OPTIMIZE" "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    echo "Configuring $dir failed." >&2
    return 1
  }
  cmake --build "$dir" -j "$(tollmark_jobs)" || {
    echo "Building $dir failed." >&2
    return 1
  }
}

# tollmark_build_target BUILD_DIR "TARGET..." [cmake options...]: only those targets and what they
# need.
tollmark_build_target() {
  local dir=$1 targets
  read -r -a targets <<<"$2"
  shift 2
  cmake -S "$TOLLMARK_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$TOLLMARK_OPTIMIZE" "$@" >"$dir/configure.log" 2>&1 || {
    cat "$dir/configure.log" >&2
    echo "Configuring $dir failed." >&2
    return 1
  }
  cmake --build "$dir" -j "$(tollmark_jobs)" --target "${targets[@]}" || {
    echo "Building ${targets[*]} in $dir failed." >&2
    return 1
  }
}

# The C++ sources of the repository, one per line: what git tracks, or every file when the tree is
# not a git checkout (an unpacked archive).
tollmark_sources() {
  if git -C "$TOLLMARK_ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$TOLLMARK_ROOT" ls-files --cached --others --exclude-standard '*.cpp' '*.h' |
      while read -r f; do [ -f "$TOLLMARK_ROOT/$f" ] && echo "$TOLLMARK_ROOT/$f"; done
  else
    find "$TOLLMARK_ROOT" \( -path "$TOLLMARK_ROOT/build*" -prune \) -o \( -name '*.cpp' -o -name '*.h' \) -print
  fi
}

# Fails, naming the files, when a source does not follow .clang-format (scripts/format mends them).
tollmark_check_format() {
  local bad
  bad=$(tollmark_sources | while read -r f; do
    clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "${f#"$TOLLMARK_ROOT"/}"
  done)
  if [ -n "$bad" ]; then
    echo "These files do not follow .clang-format (run scripts/format):" >&2
    echo "$bad" | sed 's/^/  /' >&2
    return 1
  fi
}

# tollmark_run_fuzzers BUILD_DIR SECONDS [TARGET...]: runs each fuzz target of the build (every
# one without names) for SECONDS on a corpus kept in BUILD_DIR/corpus/, as many at once as there
# are jobs; fails naming those that found a fault, with the end of their logs.
tollmark_run_fuzzers() {
  local dir=$1 seconds=$2
  shift 2
  local targets=("$@")
  if [ ${#targets[@]} -eq 0 ]; then
    mapfile -t targets < <(cd "$dir" && find . -type f -name 'fuzz_*' -perm -u+x -printf '%f\n' | sort)
  fi
  if [ ${#targets[@]} -eq 0 ]; then
    echo "No fuzz targets in $dir." >&2
    return 1
  fi
  # Targets that write files (settings writes flush to disk) run much faster on a memory file
  # system.
  local tmp=${TMPDIR:-}
  if [ -z "$tmp" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
    tmp=/dev/shm
  fi
  printf '%s\n' "${targets[@]}" | TMPDIR=${tmp:-/tmp} xargs -P "$(tollmark_jobs)" -I{} bash -c '
    dir=$1 seconds=$2 t=$3
    bin=$(find "$dir" -type f -name "$t" -perm -u+x | head -n 1)
    corpus="$dir/corpus/$t"
    mkdir -p "$corpus"
    if "$bin" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$corpus" 2>"$dir/$t.log"; then
      echo "   $t: $(sed -n "s/^stat::number_of_executed_units: *//p" "$dir/$t.log") inputs in ${seconds}s"
    else
      tail -n 30 "$dir/$t.log"
      echo "$t FAILED (log: $dir/$t.log)"
      exit 1
    fi' _ "$dir" "$seconds" {}
}
