# shellcheck shell=bash
# Sourced by the scripts that build or run Windows programs. Decides, once,
# which Windows build this machine can run under Wine (wine_use in wine.sh
# then starts the Wine for it).
#
# The product is the 32-bit (i686) build. Some machines run a kernel that
# refuses every 32-bit program: there 32-bit Wine cannot start, and the
# Windows suites run on an x86_64 build of the same sources under 64-bit Wine.
#
#   windows_arch_plan    sets WINDOWS_TEST_ARCHES (the builds whose Windows
#                        suites run, in order) and WINDOWS_ARCH_REASON (one
#                        plain line saying why)
#
# VORLENT_WINDOWS_ARCH=x86_64 forces the 64-bit path where 32-bit would work;
# VORLENT_WINDOWS_ARCH=i686 insists on the 32-bit one. Under CI=true, on a
# machine that runs 32-bit programs, both builds are tested, so the path for
# the other kind of machine cannot break unseen.

# True when the kernel runs a 32-bit x86 program. The probe is a 93-byte
# static ELF program that only calls exit(0), so it needs no package: the
# decision comes before anything is installed.
runs_32bit_programs() {
  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vorlent-probe.XXXXXX")
  write_32bit_probe "$dir/exit0"
  local status=0
  "$dir/exit0" 2>/dev/null || status=$?
  rm -rf "$dir"
  return "$status"
}

# Writes the probe program to PATH, executable.
write_32bit_probe() {
  local probe=$1
  # ELF header (52 bytes), one loadable segment (32 bytes), then the code
  # "mov eax, 1; xor ebx, ebx; int 0x80".
  {
    printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000'
    printf '\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000'
    printf '\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000'
    printf '\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010'
    printf '\000\200\004\010\135\000\000\000\135\000\000\000\005\000\000\000'
    printf '\000\020\000\000\270\001\000\000\000\061\333\315\200'
  } >"$probe"
  chmod +x "$probe"
}

# shellcheck disable=SC2034 # its results are read by the scripts that source this
windows_arch_plan() {
  local forced=${VORLENT_WINDOWS_ARCH:-}
  local runs32=no
  runs_32bit_programs && runs32=yes
  case $forced in
    x86_64)
      WINDOWS_TEST_ARCHES="x86_64"
      WINDOWS_ARCH_REASON="x86_64 build under 64-bit Wine: forced by VORLENT_WINDOWS_ARCH=x86_64"
      ;;
    i686)
      if [ $runs32 = no ]; then
        echo "VORLENT_WINDOWS_ARCH=i686, but this machine's kernel refuses 32-bit programs" \
          "(\"Exec format error\"); leave it unset to test the x86_64 build instead" >&2
        return 1
      fi
      WINDOWS_TEST_ARCHES="i686"
      WINDOWS_ARCH_REASON="i686 build under 32-bit Wine: asked for by VORLENT_WINDOWS_ARCH=i686"
      ;;
    "")
      if [ $runs32 = no ]; then
        WINDOWS_TEST_ARCHES="x86_64"
        WINDOWS_ARCH_REASON="x86_64 build under 64-bit Wine: this machine's kernel refuses 32-bit programs"
      elif [ "${CI:-}" = true ]; then
        WINDOWS_TEST_ARCHES="i686 x86_64"
        WINDOWS_ARCH_REASON="i686 build under 32-bit Wine, then x86_64 under 64-bit Wine: CI tests both paths"
      else
        WINDOWS_TEST_ARCHES="i686"
        WINDOWS_ARCH_REASON="i686 build under 32-bit Wine: this machine runs 32-bit programs"
      fi
      ;;
    *)
      echo "VORLENT_WINDOWS_ARCH must be i686 or x86_64, not \"$forced\"" >&2
      return 1
      ;;
  esac
}
