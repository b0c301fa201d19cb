#!/usr/bin/env bash
# tools/install-deps under a held lock: it says once that it waits and for
# which process, goes on once the lock is free, and gives up, naming the lock
# and its holder, when it stays held. The lock is a file of the test's own,
# held by flock(1); apt-get is a stand-in that records its calls.
set -u
(( EUID == 0 )) || { echo "install-deps test: runs as root only (no sudo here)"; exit 77; }
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
holder=
trap '[[ -n $holder ]] && kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
status=0
fail() { echo "install-deps test: $*"; status=1; }

echo "mosaro-no-such-package-for-tests" >"$work/packages"
cat >"$work/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$(dirname "$0")/calls"
FAKE
chmod +x "$work/apt-get"
touch "$work/lock"
export MOSARO_PACKAGE_LISTS="$work/packages" MOSARO_APT_GET="$work/apt-get" MOSARO_DPKG_LOCKS="$work/lock"

# hold: takes the lock in the background; returns once it is held.
hold() {
  mkfifo "$work/held" "$work/release"
  flock "$work/lock" bash -c 'echo held >"$1"; read -r _ <"$2"' _ "$work/held" "$work/release" &
  holder=$!
  read -r _ <"$work/held"
}
release() { echo >"$work/release"; wait "$holder"; holder=; rm -f "$work/held" "$work/release"; }

# It waits, says so once, and goes on when the lock is let go.
hold
mkfifo "$work/said"
"$root/tools/install-deps" >"$work/said" 2>&1 &
installer=$!
waited=no
while read -r line; do
  echo "  $line"
  if [[ $line == Waiting\ for* ]]; then
    waited=yes
    [[ $line == *"$work/lock, held by process "*"(flock)"* ]] || fail "the wait names no lock or holder: $line"
    release
  fi
done <"$work/said"
wait "$installer" || fail "it failed once the lock was free"
[[ $waited == yes ]] || fail "it never said that it waited"
grep -q "DPkg::Lock::Timeout=600 update" "$work/calls" || fail "apt-get was not run, or without the lock timeout"
grep -q "install -y --no-install-recommends mosaro-no-such-package-for-tests" "$work/calls" || fail "the package was not installed"

# It gives up when the lock stays held, naming both.
hold
rm -f "$work/calls"
if MOSARO_LOCK_WAIT=1 "$root/tools/install-deps" >"$work/out" 2>&1; then
  fail "it went on while the lock was held"
fi
release
grep -q "gave up after .*: $work/lock is still held by process [0-9]* (flock)" "$work/out" ||
  fail "giving up says: $(cat "$work/out")"
[[ ! -e $work/calls ]] || fail "apt-get ran while the lock was held"

((status == 0)) && echo "install-deps: waits for the lock, says so, and gives up naming it"
exit $status
