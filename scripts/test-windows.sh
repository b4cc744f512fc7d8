#!/usr/bin/env bash
# Installs what is missing, builds the Windows dependencies from Debian's sources (or takes them
# from their cache), cross-builds the windows preset (build-windows/), runs every test under
# wine, and makes the zip and the setup program (build-windows/package/).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
start=$SECONDS
scripts/windows-deps.sh
echo "Windows dependencies ready in $((SECONDS - start)) s"
export WINEDEBUG=${WINEDEBUG--all}
# wine's first start creates its prefix; done here once rather than by tests started in
# parallel. Without a display, the offers to install wine's .NET and HTML engines are left out.
if [[ ! -f ${WINEPREFIX:-$HOME/.wine}/system.reg ]]; then
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init
fi
cmake --preset windows "$@"
cmake --build --preset windows
cmake --build --preset windows --target installer
ctest --preset windows
cpack --preset windows
