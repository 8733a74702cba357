#!/usr/bin/env bash
# Runs scripts/setup against stand-in package tools, as on a machine that has none, some or
# all of the packages, and checks what it asks apt for and how it ends.
# Usage: setup_script_test.sh <path to scripts/setup>
set -uo pipefail

setup="$1"
failures=0
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The packages the script asks for, read from its own list so the test follows it.
mapfile -t all_packages < <(sed -n '/^packages=(/,/^)/p' "$setup" | sed '1d;$d' | tr -s ' ' '\n' | sed '/^$/d')

fail() {
  echo "FAIL [$case_name]: $*" >&2
  failures=$((failures + 1))
}

# Stand-ins: dpkg-query answers from UNKNOWN (never heard of: stderr, exit 1) and NOT_INSTALLED
# (known, not installed); every other package is installed. apt-get, sudo and id record their
# calls; apt-get fails when APT_FAILS names its sub-command.
make_stand_ins() {
  local bin="$1"
  mkdir -p "$bin"
  cat > "$bin/dpkg-query" <<'STUB'
#!/usr/bin/env bash
echo "dpkg-query $*" >> "$CALLS"
status=0
for arg in "$@"; do
  case "$arg" in -*) continue ;; esac
  if [[ " $UNKNOWN " == *" $arg "* ]]; then
    echo "dpkg-query: no packages found matching $arg" >&2
    status=1
  elif [[ " $NOT_INSTALLED " == *" $arg "* ]]; then
    echo "not-installed $arg"
  else
    echo "installed $arg"
  fi
done
exit $status
STUB
  cat > "$bin/apt-get" <<'STUB'
#!/usr/bin/env bash
echo "apt-get $* [DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-}]" >> "$CALLS"
for arg in "$@"; do
  if [ "$arg" = "${APT_FAILS:-}" ]; then
    echo "E: Unable to locate package" >&2
    exit 100
  fi
done
exit 0
STUB
  cat > "$bin/sudo" <<'STUB'
#!/usr/bin/env bash
echo "sudo $1" >> "$CALLS"
exec "$@"
STUB
  cat > "$bin/id" <<'STUB'
#!/usr/bin/env bash
echo "${FAKE_UID:-0}"
STUB
  chmod +x "$bin"/*
}

# run_case NAME UNKNOWN NOT_INSTALLED APT_FAILS FAKE_UID: runs the script, leaving its exit code
# in $status, its output in $out/$err and the recorded calls in $calls.
run_case() {
  case_name="$1"
  local dir="$work/$1"
  make_stand_ins "$dir/bin"
  : > "$dir/calls"
  CALLS="$dir/calls" UNKNOWN="$2" NOT_INSTALLED="$3" APT_FAILS="$4" FAKE_UID="$5" \
    PATH="$dir/bin:$PATH" bash "$setup" > "$dir/out" 2> "$dir/err"
  status=$?
  out="$(cat "$dir/out")"
  err="$(cat "$dir/err")"
  calls="$(cat "$dir/calls")"
}

apt_calls() { grep '^apt-get' <<< "$calls" || true; }

expect_install_of() {
  local expected="apt-get install -y -q --no-install-recommends $* [DEBIAN_FRONTEND=noninteractive]"
  local install
  install="$(grep '^apt-get install' <<< "$calls" || true)"
  [ "$install" = "$expected" ] || fail "expected '$expected', got '$install'"
  local first
  first="$(apt_calls | head -n 1)"
  [[ "$first" == "apt-get update"* ]] || fail "apt-get update must come first, got '$first'"
}

[ ${#all_packages[@]} -gt 10 ] || { echo "FAIL: could not read the package list of $setup" >&2; exit 1; }
first="${all_packages[0]}"
qt="qt6-base-dev"
last="${all_packages[${#all_packages[@]}-1]}"

run_case every-package-installed "" "" "" 0
[ $status -eq 0 ] || fail "exit $status, expected 0 ($err)"
[ -z "$(apt_calls)" ] || fail "apt-get called: $(apt_calls)"
[ -n "$(grep '^dpkg-query' <<< "$calls")" ] || fail "dpkg-query was never asked"

run_case some-unknown-to-dpkg "$qt $last" "$first" "" 0
[ $status -eq 0 ] || fail "exit $status, expected 0 ($err)"
expect_install_of "$first" "$qt" "$last"
[[ "$out" == *"$qt"* ]] || fail "the packages being installed are not named: '$out'"
grep -q '^sudo' <<< "$calls" && fail "sudo used as root"

run_case nothing-installed "${all_packages[*]}" "" "" 0
[ $status -eq 0 ] || fail "exit $status, expected 0 ($err)"
expect_install_of "${all_packages[@]}"

run_case not-root-uses-sudo "$qt" "" "" 1000
[ $status -eq 0 ] || fail "exit $status, expected 0 ($err)"
[ "$(grep -c '^sudo env' <<< "$calls")" -eq 2 ] || fail "update and install must both go through sudo: $calls"
expect_install_of "$qt"

for failing in update install; do
  run_case "apt-get-$failing-fails" "$qt" "" "$failing" 0
  [ $status -ne 0 ] || fail "exit 0 although apt-get $failing failed"
  [[ "$err" == *"Không cài được các gói: $qt"* ]] || fail "no Vietnamese message naming the package: '$err'"
  [[ "$err" == *"apt-get $failing"* ]] || fail "the failing command is not named: '$err'"
done

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "setup script: all cases passed"
