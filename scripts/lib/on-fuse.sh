#!/usr/bin/env bash
# Runs the output-safety tests again on a file system without unnamed files
# (FUSE answers O_TMPFILE with EOPNOTSUPP, as vfat, exFAT, NFS and SMB do):
# a bindfs mount of a folder of its own, made here and taken down on every
# way out. Where none can be mounted it says why and exits 77, which CTest
# counts as a skip. Each run appends its one-line verdict to the file
# VORLENT_FUSE_REPORT names, when set, for the test run's summary.
# Usage: on-fuse.sh TEST_PROGRAM
set -euo pipefail
program=$1
# The tests that write outputs, and the source that is named through the
# mounted folder and through the folder behind it. The deep-path test is
# left out: bindfs puts its own folder's path in front of every path, so
# it refuses paths shorter than the system's limit. So is the test that
# converts as another user: a FUSE mount made without allow_other is shut
# to every user but the one who mounted it.
filter='OutputSafety.*:InterruptedRun.*:*SourceAsOutput.*:SourceChangesWhileBeingRead.*'
filter+=':-OutputSafety.DeepPathsWorkUpToTheSystemsLimitAndLongerOnesMakeNothing'
filter+=':OutputSafety.AnOutputThatCannotKeepItsOwnerLosesItsSetIdBits'
build=$(basename "$(dirname "$(dirname "$program")")")

verdict() {
  echo "FUSE tests ($build): $*"
  if [ -n "${VORLENT_FUSE_REPORT:-}" ]; then echo "$build: $*" >>"$VORLENT_FUSE_REPORT"; fi
}
skip() {
  verdict "skipped, $*"
  exit 77
}

command -v bindfs >/dev/null || skip "bindfs is not installed (scripts/install-deps.sh native brings it)"
[ -c /dev/fuse ] || skip "this machine has no /dev/fuse"

work=$(mktemp -d /tmp/vorlent-fuse.XXXXXX)
# shellcheck disable=SC2317 # run by the traps below
cleanup() {
  if mountpoint -q "$work/mnt" 2>/dev/null; then
    fusermount3 -u "$work/mnt" 2>/dev/null || fusermount -u "$work/mnt" 2>/dev/null || umount -l "$work/mnt" || true
  fi
  rmdir "$work/mnt" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
mkdir "$work/back" "$work/mnt"
if ! bindfs "$work/back" "$work/mnt" 2>"$work/bindfs.log"; then
  skip "bindfs could not mount here: $(head -n1 "$work/bindfs.log")"
fi

export TMPDIR=$work/mnt VORLENT_FUSE_BACK=$work/back
status=0
"$program" --gtest_filter="$filter" || status=$?
if [ $status -eq 0 ]; then verdict "ran on a bindfs mount, passed"; else verdict "ran on a bindfs mount, FAILED"; fi
exit $status
