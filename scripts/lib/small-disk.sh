# shellcheck shell=bash
# Sourced by scripts/test.sh: a small file system of the test run's own, so
# that a test can fill it up. Needs root (mount); without it the tests that
# want one skip and say why.
#   small_disk_begin   mounts a 1 MiB tmpfs, exports VORLENT_SMALL_DISK
#   small_disk_end     unmounts and removes it

small_disk_begin() {
  unset VORLENT_SMALL_DISK
  if [ "$(id -u)" -ne 0 ]; then
    echo "small disk: not root, cannot mount one; the full-disk test skips"
    return 0
  fi
  SMALL_DISK_DIR=$(mktemp -d /tmp/vorlent-small-disk.XXXXXX)
  # World-writable and sticky like /tmp, so an unprivileged run may use it.
  if ! mount -t tmpfs -o size=1m,mode=1777 vorlent-small-disk "$SMALL_DISK_DIR" 2>/dev/null; then
    echo "small disk: mounting a tmpfs is not allowed here; the full-disk test skips"
    rmdir "$SMALL_DISK_DIR"
    unset SMALL_DISK_DIR
    return 0
  fi
  export VORLENT_SMALL_DISK=$SMALL_DISK_DIR
}

small_disk_end() {
  [ -n "${SMALL_DISK_DIR:-}" ] || return 0
  umount "$SMALL_DISK_DIR" 2>/dev/null || umount -l "$SMALL_DISK_DIR" 2>/dev/null || true
  rmdir "$SMALL_DISK_DIR" 2>/dev/null || true
  unset SMALL_DISK_DIR VORLENT_SMALL_DISK
}
