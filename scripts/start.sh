#!/usr/bin/env bash
# Starts a built program. Filled in with the window programs.
echo "The window programs are not built yet; only the engine and its tests exist." >&2
exit 1
