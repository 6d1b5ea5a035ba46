#!/usr/bin/env bash
# Checks that every C++ file in the tree is formatted as .clang-format says,
# with Debian's clang-format (scripts/deps.sh format installs it).
#
#   scripts/format.sh           check; lists the files that differ, exit code 1 if any
#   scripts/format.sh --fix     format them in place
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if ! command -v clang-format >/dev/null 2>&1; then
  echo "error: clang-format is missing; install it with scripts/deps.sh format" >&2
  exit 1
fi
mapfile -t files < <(git ls-files '*.cpp' '*.h')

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
