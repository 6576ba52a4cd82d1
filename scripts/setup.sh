# The Debian packages each step of the demo and the tests needs, and the one
# way they are made present.  Sourced by scripts/demo.sh and scripts/test.sh;
# tests/setup_test.sh checks these lists against the README and the steps.
#
#   packages_for STEP...   prints the packages the steps need, one a line
#   ensure_packages STEP...
#       installs what of them is missing, as root (apt-get update once, then
#       apt-get install); not as root, prints the command to run as root and
#       exits with status 1.  On a system without dpkg it prints what to
#       install and goes on: the steps then fail where a tool is missing.

# The steps, in the order scripts/test.sh runs them.
velto_steps=(setup release sanitize portable web bench fuzz windows package)

packages_for() {
  local step
  for step in "$@"; do
    case $step in
      demo) echo cmake ninja-build g++ ;;
      # The unit, fault-injection and end-to-end suites (the web files'
      # checked in Debian's Python); the sanitizer build uses GCC's own
      # runtimes.
      # faketime fixes the clock of the README's nightly script.
      release | sanitize | portable) echo cmake ninja-build g++ libgtest-dev python3 python3-html5lib python3-jsonschema faketime ;;
      # The web page in a real browser.
      web) echo python3 python3-pil chromium poppler-utils fonts-dejavu-core ;;
      # The set-up's own checks read the package database and a copy of
      # the tree.
      setup) echo cmake ninja-build g++ libgtest-dev python3 python3-html5lib python3-jsonschema git ;;
      # Hyperscan, the benchmark's reference, is packaged for amd64 only.
      bench)
        echo cmake ninja-build g++ libbenchmark-dev pkg-config
        [ "$(dpkg --print-architecture 2>/dev/null)" != amd64 ] || echo libhyperscan-dev
        ;;
      # libFuzzer and the sanitizers of the clang installed.
      fuzz)
        echo cmake ninja-build clang
        local major
        major=$(clang --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -1)
        [ -z "$major" ] || echo "libclang-rt-$major-dev"
        ;;
      windows) echo cmake ninja-build g++ libgtest-dev g++-mingw-w64-x86-64-posix wine64 faketime ;;
      package) echo cmake ninja-build g++ clang dpkg-dev groff-base lintian g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 git ;;
      *) echo "setup: no step named $step" >&2; return 1 ;;
    esac
  done | tr ' ' '\n' | sed '/^$/d' | sort -u
}

# The programs each step runs (the scripts, and the tests they start), beyond
# the shell's own commands: tests/setup_test.sh checks that each is on the
# PATH and comes from a package the step's set-up names, one those depend
# on, or the base system.
programs_for() {
  local step
  for step in "$@"; do
    case $step in
      demo) echo cmake ninja g++ ;;
      setup) echo cmake ninja g++ ctest git dpkg-query tar ;;
      release | sanitize | portable) echo cmake ninja g++ ctest /usr/bin/python3 timeout unshare mount faketime chattr ;;
      web) echo /usr/bin/python3 chromium pdftotext ;;
      bench) echo cmake ninja g++ pkg-config taskset ;;
      fuzz) echo cmake ninja clang++ ;;
      windows) echo cmake ninja g++ x86_64-w64-mingw32-g++-posix faketime ;;
      package) echo cmake ninja g++ clang++ git dpkg-deb dpkg-shlibdeps dpkg-buildflags lintian groff gzip md5sum readelf zcat \
                    x86_64-w64-mingw32-strip x86_64-w64-mingw32-objdump ;;
      *) echo "setup: no step named $step" >&2; return 1 ;;
    esac
  done | tr ' ' '\n' | sed '/^$/d' | sort -u
}

# The packages of the list given that are not installed.
missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' || echo "$package"
  done
}

apt_install() {
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$@"
}

ensure_packages() {
  local wanted missing
  if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
    echo "setup: not a Debian system; install the equivalents of: $(packages_for "$@" | tr '\n' ' ')" >&2
    return 0
  fi
  mapfile -t wanted < <(packages_for "$@")
  mapfile -t missing < <(missing_packages "${wanted[@]}")
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "setup: missing packages; run as root, then run this again:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  apt-get update
  apt_install "${missing[@]}"
  # The sanitizer runtime is named after the clang version, known only once
  # clang is there.
  mapfile -t missing < <(missing_packages $(packages_for "$@"))
  ((${#missing[@]} == 0)) || apt_install "${missing[@]}"
}
