# shellcheck shell=bash
# Sourced by tools/install-deps.sh and tools/package.sh for apt_get: apt-get
# as root (through sudo otherwise), non-interactive, waiting for another
# package manager (unattended upgrades, a software centre, a second apt-get)
# to finish instead of failing at once.
#
# apt 2.6 waits for dpkg's locks itself when given DPkg::Lock::Timeout, but
# not for the lock of the package lists (taken by `apt-get update`) nor for
# that of the download cache (taken by `apt-get install` while it
# downloads): on those it reports "Could not get lock" and exits 100. So
# apt_get waits until no process holds those two before it starts apt-get,
# and starts it again if it failed on one of them all the same (taken by
# another process in the moment between).

apt_lock_timeout=600 # seconds, for each wait
apt_sudo=
[ "$(id -u)" = 0 ] || apt_sudo=sudo
eval "$(apt-config shell apt_lists Dir::State::lists/d apt_archives Dir::Cache::archives/d)"
apt_locks=("${apt_lists}lock" "${apt_archives}lock")

# apt_lock_holders: a line "    COMMAND PID LOCK" for each of apt_locks that
# a process holds now, from the kernel's lock table; none if they are free.
apt_lock_holders() {
  $apt_sudo lslocks -n -r -o COMMAND,PID,PATH |
    awk -v lists="${apt_locks[0]}" -v archives="${apt_locks[1]}" \
      '$3 == lists || $3 == archives { print "    " $0 }'
}

# apt_wait_for_locks: returns once apt_locks are free; fails if they are
# still held after apt_lock_timeout seconds.
apt_wait_for_locks() {
  local deadline=$((SECONDS + apt_lock_timeout)) holders shown=
  while holders=$(apt_lock_holders) && [ -n "$holders" ]; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "Gave up after $apt_lock_timeout s; the package manager's locks are still held:" >&2
      echo "$holders" >&2
      return 1
    fi
    if [ "$holders" != "$shown" ]; then
      echo "Waiting for the package manager to finish:" >&2
      echo "$holders" >&2
      shown=$holders
    fi
    sleep 1
  done
}

# apt_get ARGS...: apt-get ARGS as root, once the package manager's locks
# are free; its exit status. apt-get's messages go where they always do.
apt_get() {
  local errors status=1 attempt
  errors=$(mktemp)
  for attempt in 1 2 3; do
    apt_wait_for_locks || break
    status=0
    $apt_sudo env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout="$apt_lock_timeout" "$@" 2>"$errors" || status=$?
    cat "$errors" >&2
    # Only a failure on one of apt_locks is worth another try; their paths
    # appear in apt-get's message whatever the language of the locale.
    if [ "$status" = 0 ] || ! grep -qF -e "${apt_locks[0]}" -e "${apt_locks[1]}" "$errors"; then
      break
    fi
    echo "apt-get found a lock taken (attempt $attempt of 3); waiting again" >&2
  done
  rm -f "$errors"
  return "$status"
}
