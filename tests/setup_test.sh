#!/usr/bin/env bash
# Checks the set-up of the two commands (scripts/setup.sh):
# - the README's package list for installing by hand is the packages every
#   step needs, no more and no fewer;
# - every program a step runs, as the set-up declares it, comes from a
#   package that step's set-up names, or one that they depend on, or the
#   base system;
# - scripts/test.sh fails, saying so, when GoogleTest is hidden from CMake;
# - the tests configure with a Python found elsewhere than /usr/bin.
# Needs a Debian machine with the packages of every step installed.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh
failures=0
fail() { echo "setup test: $*"; failures=$((failures + 1)); }

everything=$(packages_for demo "${velto_steps[@]}")

# The README's lines for installing by hand: one apt-get line of fixed
# names, then the sanitizer runtime named after the clang installed.
readme_packages=$(grep -m1 '^    apt-get update && apt-get install' README.md |
  tr ' \\' '\n\n' | grep -E '^[a-z0-9][a-z0-9.+-]+$' |
  grep -v -x -E 'apt-get|update|install|clang-rt' | sort -u)
expected=$(grep -v '^libclang-rt-' <<< "$everything")
[ -n "$readme_packages" ] || fail "README.md has no line 'apt-get update && apt-get install ...'"
[ "$readme_packages" = "$expected" ] ||
  fail "README.md's packages differ from the steps':"$'\n'"$(diff <(echo "$readme_packages") <(echo "$expected") || true)"
grep -q -F 'libclang-rt-$(clang --version' README.md || fail "README.md does not name the sanitizer runtime of the clang installed"

# The package a program belongs to, its path taken as it stands or without
# the /usr that merged /bin into /usr/bin.
owner() {
  local path
  for path in "$@" "${@#/usr}"; do
    dpkg-query -S "$path" 2>/dev/null | head -1 | cut -d: -f1 && return 0
  done
  return 1
}

# The programs each step runs, as the set-up declares them: each on the
# PATH, from a package that step's set-up names (or one those depend on:
# g++ brings g++-12, which brings binutils), or the base system.  (Wine, whose loader the windows step finds where Debian's
# wine64 put it, is named by its package.)
for step in demo "${velto_steps[@]}"; do
  declare -A named=()
  queue=($(packages_for "$step"))
  while ((${#queue[@]})); do
    package=${queue[0]}
    queue=("${queue[@]:1}")
    [ -z "${named[$package]:-}" ] || continue
    named[$package]=1
    queue+=($(dpkg-query -W -f='${Depends},${Pre-Depends}' "$package" 2>/dev/null |
              tr ',|' '\n\n' | sed 's/(.*)//; s/:.*//; s/[[:space:]]//g' | sed '/^$/d'))
  done
  for program in $(programs_for "$step"); do
    path=$(command -v "$program") || { fail "step $step runs $program, which is not on the PATH"; continue; }
    package=$(owner "$path" "$(readlink -f "$path")") ||
      { fail "step $step runs $program, which belongs to no package"; continue; }
    priority=$(dpkg-query -W -f='${Priority}' "$package" 2>/dev/null || true)
    [[ -n ${named[$package]:-} || $priority == required || $priority == important ]] ||
      fail "step $step runs $program, from $package, which its set-up does not name"
  done
  unset named
done

# With GoogleTest hidden from CMake, the test command fails and says why:
# run on a copy of the tree as it stands, with a cmake that hides it.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$scratch"
mkdir "$scratch/shim"
cat > "$scratch/shim/cmake" <<SHIM
#!/bin/sh
# cmake, with GoogleTest out of its sight when it configures.
case " \$* " in *" -S "*) exec $(command -v cmake) "\$@" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON ;; esac
exec $(command -v cmake) "\$@"
SHIM
chmod +x "$scratch/shim/cmake"
skip=$(printf '%s\n' "${velto_steps[@]}" | grep -v -x release | tr '\n' ' ')
if output=$(cd "$scratch" && PATH="$scratch/shim:$PATH" VELTO_SKIP="$skip" scripts/test.sh 2>&1); then
  fail "scripts/test.sh passed with GoogleTest hidden"
fi
grep -q 'FAILED: release' <<< "$output" || fail "scripts/test.sh without GoogleTest did not name the release step"
grep -q 'GTest' <<< "$output" || fail "scripts/test.sh without GoogleTest did not say GoogleTest is missing"
grep -q "left out, as VELTO_SKIP asked: ${skip% }" <<< "$output" || fail "scripts/test.sh did not say which steps it left out"

# The tests configure with a Python found anywhere, not only in /usr/bin:
# here one whose only way in is a directory of its own on the PATH.
mkdir "$scratch/python-elsewhere"
ln -s "$(readlink -f "$(command -v python3)")" "$scratch/python-elsewhere/python3"
if ! (cd "$scratch" && PATH="$scratch/python-elsewhere:$PATH" cmake -S . -B build-python -G Ninja -DVELTO_TESTS=ON \
        -DPython3_EXECUTABLE="$scratch/python-elsewhere/python3" >/dev/null 2>&1); then
  fail "the tests do not configure with Python outside /usr/bin"
elif ! (cd "$scratch" && ctest --test-dir build-python -N -V 2>/dev/null) | grep -q "$scratch/python-elsewhere/python3"; then
  fail "the web files' test does not run the Python it was configured with"
fi

if ((failures)); then
  echo "setup test: $failures failed"
  exit 1
fi
echo "setup test: passed"
