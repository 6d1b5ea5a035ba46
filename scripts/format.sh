#!/usr/bin/env bash
# Checks that every C++ file in the tree is formatted as .clang-format says,
# with Debian's clang-format, which it installs when missing.
#
#   scripts/format.sh           check; lists the files that differ, exit code 1 if any
#   scripts/format.sh --fix     format them in place
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/deps.sh" format
# The files git knows; in a copy of the tree without git, every C++ file
# outside build and output folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  mapfile -t files < <(find . \( -path './build*' -o -path './out' -o -path './obj-*' \) -prune -o \
    -type f \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
fi
if ((${#files[@]} == 0)); then
  echo "error: found no C++ files to check in $root" >&2
  exit 1
fi

case "${1:-}" in
  --fix)
    clang-format -i "${files[@]}"
    echo "Formatted ${#files[@]} files with $(clang-format --version)."
    ;;
  "")
    if clang-format --dry-run --Werror "${files[@]}"; then
      echo "Format: all ${#files[@]} C++ files follow .clang-format ($(clang-format --version))."
    else
      echo "Format: the files above differ from .clang-format; run scripts/format.sh --fix and commit the result." >&2
      exit 1
    fi
    ;;
  *)
    echo "usage: $0 [--fix]" >&2
    exit 2
    ;;
esac
