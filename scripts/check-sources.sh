#!/usr/bin/env bash
# Checks that every C++ source keeps the repository's format (.clang-format,
# with Debian's clang-format 14) and that shellcheck finds nothing in the
# scripts. Fails on any finding and names it; `clang-format -i FILE` mends
# the format. A finding that is deliberate is disabled on its own line, with
# the reason beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

status=0
mapfile -t sources < <(find app cli conversion platform tests fuzz bench -name '*.cpp' -o -name '*.h' | sort)
echo "clang-format: ${#sources[@]} sources"
clang-format --dry-run --Werror "${sources[@]}" || status=1

mapfile -t scripts < <(find scripts -name '*.sh' | sort)
scripts+=(.ci/run)
echo "shellcheck: ${#scripts[@]} scripts"
# Sourced libraries are followed from the scripts that source them, with
# paths taken from the repository's root, as the scripts take them.
shellcheck --external-sources "${scripts[@]}" || status=1
exit $status
