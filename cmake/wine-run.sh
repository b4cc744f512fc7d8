#!/bin/sh
# Runs a Windows program under wine for CMake and CTest (CMAKE_CROSSCOMPILING_EMULATOR).
# wine stops its server, and the services it started, as soon as its last program exits, so
# each test would pay a full start of several seconds: a server kept for a minute after the
# last program spares that. Its debug channels stay quiet unless WINEDEBUG asks for them.
export WINEDEBUG="${WINEDEBUG--all}"
# The build tree's copy has the search paths of its programs beside it.
if [ -f "$(dirname "$0")/wine-env.sh" ]; then
  . "$(dirname "$0")/wine-env.sh"
fi
# wine keeps the Unix QT_* variables from Windows programs (they would mislead a Windows Qt) and
# passes each one given as WINEQT_*: so a test's QT_QPA_PLATFORM=offscreen reaches its program.
for name in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  eval "value=\${$name}"
  export "WINE$name=$value"
done

# The services wine starts with its server live as long as the server and keep the output of
# the program that started them: that program's caller (CTest, GoogleTest's discovery) would
# wait for the end of its output for the server's whole life. So the services are started here,
# by wineboot with no output, and under a lock, so that a test started in parallel waits for
# them rather than starting them itself. `wineserver -p60` fails when a server already runs.
# Neither may keep the lock's descriptor either.
(
  flock 9
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    wine wineboot.exe </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"${TMPDIR:-/tmp}/kd4410-wine-run-$(id -u).lock"
exec wine "$@"
