# shellcheck shell=bash
# Sourced by the scripts that build or run the 32-bit native build
# (cmake/linux-i686.cmake). Decides how its programs run on this machine:
# directly where the kernel runs 32-bit programs; where it refuses them,
# under qemu-i386-static, registered in a binfmt_misc instance of a private
# user and mount namespace. Nothing outside that namespace changes: the
# machine's own binfmt_misc (and so every other program's probe) stays as it
# was. The build runs in the namespace too, since GoogleTest's test
# discovery starts the test program while building.
#
#   native32_plan        before anything is installed: sets NATIVE32_WAY
#                        (direct, qemu or none) and NATIVE32_REASON (one
#                        plain line saying which and why)
#   native32_check       after installing: starts a 32-bit program the chosen
#                        way; on failure sets NATIVE32_WAY=none and says why
#   native32_run CMD...  runs CMD so that the 32-bit programs it starts run
#   binfmt_state         the machine's binfmt_misc, to compare before and after
#
# Needs runs_32bit_programs and write_32bit_probe from windows-arch.sh.

NATIVE32_QEMU=/usr/bin/qemu-i386-static
# The usual i386 ELF magic and mask (those of Debian's qemu-user-binfmt); "F"
# opens the interpreter at registration, so it is found from any mount
# namespace.
NATIVE32_BINFMT=':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'$NATIVE32_QEMU':F'

# True when the running kernel is at least MAJOR.MINOR.
kernel_at_least() {
  local release major minor
  release=$(uname -r)
  major=${release%%.*}
  minor=${release#*.}
  minor=${minor%%[!0-9]*}
  [ "$major" -gt "$1" ] || { [ "$major" -eq "$1" ] && [ "${minor:-0}" -ge "$2" ]; }
}

native32_plan() {
  if runs_32bit_programs; then
    NATIVE32_WAY=direct
    NATIVE32_REASON="run directly: this machine runs 32-bit programs"
  elif ! kernel_at_least 6 7; then
    # Older kernels have one binfmt_misc for the whole machine; registering
    # qemu there would change every other program's view of it.
    NATIVE32_WAY=none
    NATIVE32_REASON="not run: this machine's kernel refuses 32-bit programs, and kernel $(uname -r)"
    NATIVE32_REASON+=" has no private binfmt_misc for qemu (6.7 or later has)"
  else
    NATIVE32_WAY=qemu
    NATIVE32_REASON="run under qemu-i386-static in a private user and mount namespace:"
    NATIVE32_REASON+=" this machine's kernel refuses 32-bit programs"
  fi
}

native32_run() {
  case ${NATIVE32_WAY:-} in
    direct) "$@" ;;
    qemu)
      # The kernel reads the \x escapes of the rule itself, and takes the
      # rule in one write.
      # shellcheck disable=SC2016 # the inner shell expands its own arguments
      unshare --user --map-root-user --mount sh -c '
        mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc &&
          printf "%s" "$0" >/proc/sys/fs/binfmt_misc/register &&
          exec "$@"' "$NATIVE32_BINFMT" "$@"
      ;;
    *)
      echo "native32_run: 32-bit programs cannot run here (${NATIVE32_REASON:-native32_plan not called})" >&2
      return 1
      ;;
  esac
}

native32_check() {
  [ "$NATIVE32_WAY" != none ] || return 0
  local dir output status=0
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vorlent-probe.XXXXXX")
  write_32bit_probe "$dir/exit0"
  output=$(native32_run "$dir/exit0" 2>&1) || status=$?
  rm -rf "$dir"
  if [ $status -ne 0 ]; then
    NATIVE32_REASON="not run: a 32-bit program did not start ($NATIVE32_WAY, exit status $status"
    NATIVE32_REASON+="${output:+: $(echo "$output" | head -n1)})"
    NATIVE32_WAY=none
  fi
}

binfmt_state() {
  local dir=/proc/sys/fs/binfmt_misc entry
  if ! grep -q " $dir " /proc/self/mounts; then
    echo "binfmt_misc not mounted"
    return 0
  fi
  for entry in "$dir"/*; do
    [ -f "$entry" ] || continue
    echo "== $(basename "$entry")"
    cat "$entry" 2>/dev/null || echo "(unreadable)"
  done
}
