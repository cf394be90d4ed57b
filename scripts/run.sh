#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the viewer.
#   scripts/run.sh [viewer options, e.g. -svr 3001]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build-release" -DCMAKE_BUILD_TYPE=Release -DQUARNEL_BUILD_TESTS=OFF >/dev/null
cmake --build "$root/build-release" -j"$(nproc)"
exec "$root/build-release/src/quarnel" "$@"
