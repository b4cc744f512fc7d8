#!/usr/bin/env bash
# The Windows setup program as a user meets it, under wine in a fresh prefix of the test's own
# with nothing of the build tree reachable (no drive Z:, no search paths): the programs must run
# from their installed folder alone. It builds the setup program, then
#   installs it with /D= into another folder, installs it again without /D= (it must stay there),
#   uninstalls that, leaving a file of the user's in place;
#   installs it into Program Files, checks the files, Start menu and uninstall entry, runs
#   kd4410ctl.exe on the simulated transmitter and, with a window in the build, the window on it
#   (under xvfb-run) until it writes its history, then closes it;
#   uninstalls it: the folder, the Start menu's entries and the entry go, each user's settings
#   and history stay.
# Exits 77 (skipped) when a tool is missing; when only xvfb-run is, after everything else passed.
# Usage: CheckWindowsInstaller.sh CMAKE BUILD_DIR SETUP_EXE STAGING_DIR VERSION [MAKENSIS]
set -euo pipefail
cmake=$1 build=$2 setup=$3 staging=$4 version=$5 makensis=${6:-}
name="KD4410 User Software"
key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$name"

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*" >&2; exit 1; }
step() { echo "== $* (at ${SECONDS} s)"; }

[[ -n $makensis && -x $makensis ]] || skip "makensis not found (Debian: nsis)"
for tool in wine wineserver wineboot timeout setsid; do
  command -v "$tool" >/dev/null || skip "$tool not found (Debian: wine)"
done

step "building the setup program"
timeout 200 "$cmake" --build "$build" --target installer || fail "building the target installer"
[[ -f $setup ]] || fail "$setup was not made"
# A 64-bit setup program: the PE header's machine is x86-64 (8664).
pe=$(od -An -tu4 -j60 -N4 "$setup" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$setup" | tr -d ' ')
[[ $machine == 8664 ]] || fail "$setup is not a 64-bit program (machine $machine)"
echo "$(basename "$setup"): $(($(stat -c %s "$setup") / 1024)) KB"

# A prefix, home and environment of the test's own; the only display is xvfb-run's, later.
work=$(mktemp -d "$build/installer-test.XXXXXX")
window_pid=
cleanup() {
  local status=$?
  cd /
  if [[ -n $window_pid ]]; then kill -- "-$window_pid" 2>/dev/null || true; fi
  timeout 30 wineserver -k 2>/dev/null || true
  timeout 30 wineserver -w 2>/dev/null || true
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 1' TERM INT HUP
for variable in $(compgen -e); do
  if [[ $variable == XDG_* ]]; then unset "$variable"; fi
done
unset DISPLAY WAYLAND_DISPLAY WINEPATH WINESERVER QT_PLUGIN_PATH QT_QPA_PLATFORM QT_QPA_FONTDIR
# Quiet, but for the loader's word on a DLL missing from the installed folder.
export HOME=$work/home WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all,err+module
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$HOME"

# Every wine process of the prefix must end in time: the uninstaller, which returns at once
# and goes on from a copy of itself, and the window's services too.
settle() {
  timeout "${1:-60}" wineserver -w || fail "wine's processes did not end within ${1:-60} s"
}
# Runs a Windows program (bounded) from drive C:, the only drive. Its output goes through files:
# the services a program starts with wine's server inherit its output and outlive it, and would
# hold a pipe open, and so its reader, as long as the server runs.
win() {
  local limit=$1 status=0
  shift
  (cd "$WINEPREFIX/drive_c" && timeout "$limit" wine "$@" </dev/null >"$work/out" 2>"$work/err") || status=$?
  cat "$work/out"
  cat "$work/err" >&2
  return "$status"
}

step "creating a wine prefix"
timeout 180 wineboot --init </dev/null >"$work/wineboot.log" 2>&1 || fail "wineboot --init:"$'\n'"$(cat "$work/wineboot.log")"
settle 60
mkdir "$WINEPREFIX/drive_c/setup"
cp "$setup" "$WINEPREFIX/drive_c/setup/setup.exe"
rm "$WINEPREFIX/dosdevices/z:"
drive_c=$WINEPREFIX/drive_c
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs"
expected=$( (cd "$staging" && find . -type f && echo ./uninstall.exe) | LC_ALL=C sort)

# FOLDER (below drive_c) holds exactly the staged files and the uninstaller.
check_files() {
  [[ -d $drive_c/$1 ]] || fail "C:\\$1 was not created"
  local actual
  actual=$(cd "$drive_c/$1" && find . -type f | LC_ALL=C sort)
  diff <(echo "$expected") <(echo "$actual") || fail "C:\\$1 holds other files than the staging folder (< missing, > extra)"
}
# The uninstall entry's values, one "NAME TYPE VALUE" a line, or a failure when it is missing.
entry() { win 30 reg query "$key" | tr -d '\r' | sed -n 's/^ \{4\}\([A-Za-z]*\) \{4\}\(REG_[A-Z]*\) \{4\}/\1 \2 /p'; }
check_value() {
  grep -qxF "$2" <<<"$1" || fail "the uninstall entry lacks \"$2\"; it holds:"$'\n'"$1"
}
check_no_entry() {
  if win 30 reg query "$key" >/dev/null 2>&1; then fail "the uninstall entry is still there"; fi
}
# Uninstalls FOLDER (below drive_c) silently, waiting for the uninstaller's copy of itself.
uninstall() {
  win 60 "C:\\$1\\uninstall.exe" /S || fail "C:\\$1\\uninstall.exe /S exited with $?"
  settle 120
}

step "installing with /D=C:\\Other Folder"
# As typed at a prompt: /D= takes the rest of the line unquoted, which wine would quote as one argument.
win 120 cmd /c 'C:\setup\setup.exe /S /D=C:\Other Folder' || fail "setup.exe /S /D= exited with $?"
settle 60
check_files "Other Folder"
check_value "$(entry)" 'InstallLocation REG_SZ C:\Other Folder'

step "installing again without /D=: into the same folder"
win 120 'C:\setup\setup.exe' /S || fail "setup.exe /S over the installation exited with $?"
settle 60
check_files "Other Folder"
[[ ! -e "$drive_c/Program Files/$name" ]] || fail "the second installation went to Program Files, not to the first's folder"

step "uninstalling it; a file of the user's in its folder stays"
echo "notes" >"$drive_c/Other Folder/notes.txt"
uninstall "Other Folder"
[[ $(cd "$drive_c/Other Folder" && find . -mindepth 1) == ./notes.txt ]] \
  || fail "uninstalling left other than the user's file: $(cd "$drive_c/Other Folder" && find . -mindepth 1)"
check_no_entry

step "installing into Program Files"
win 120 'C:\setup\setup.exe' /S || fail "setup.exe /S exited with $?"
settle 60
folder="Program Files\\$name"
check_files "Program Files/$name"
values=$(entry)
echo "$values"
for value in "DisplayName REG_SZ $name" "DisplayVersion REG_SZ $version" "Publisher REG_SZ $name" \
  "InstallLocation REG_SZ C:\\$folder" "UninstallString REG_SZ \"C:\\$folder\\uninstall.exe\"" \
  "QuietUninstallString REG_SZ \"C:\\$folder\\uninstall.exe\" /S" "NoModify REG_DWORD 0x1" "NoRepair REG_DWORD 0x1"; do
  check_value "$values" "$value"
done
grep -qE '^EstimatedSize REG_DWORD 0x[1-9a-f][0-9a-f]*$' <<<"$values" || fail "no EstimatedSize"
grep -qE '^DisplayIcon REG_SZ C:\\.*\.exe,0$' <<<"$values" || fail "no DisplayIcon"
if [[ -f $staging/kd4410.exe ]]; then
  [[ -f "$menu/$name.lnk" ]] || fail "no Start-menu entry \"$name\""
  [[ -f "$menu/$name (simulated transmitter).lnk" ]] || fail "no Start-menu entry \"$name (simulated transmitter)\""
fi

step "kd4410ctl.exe --simulator list, installed"
listed=$(win 60 "C:\\$folder\\kd4410ctl.exe" --simulator list | tr -d '\r') || fail "kd4410ctl.exe --simulator list exited with $?"
echo "$listed"
grep -qx '0 12345' <<<"$listed" || fail "kd4410ctl.exe --simulator list did not list \"0 12345\""
settle 60

# The window on the simulated transmitter reads its configuration at start-up and records that
# in the history; closed, it writes its settings.
skipped=
if [[ ! -f $staging/kd4410-demo.exe || ! -f $staging/sqlite3.dll ]]; then
  echo "NOTE: this build has no window or no history (Qt or SQLite off): the window's part does not apply"
elif ! command -v xvfb-run >/dev/null; then
  skipped="the window's part: xvfb-run not found (Debian: xvfb)"
  echo "SKIPPED: $skipped"
else
  step "the installed kd4410-demo.exe on a virtual display"
  # Its own session, so that a failure ends xvfb-run, Xvfb and wine at once; the inner shell
  # expands $WINEPREFIX and $1.
  # shellcheck disable=SC2016
  setsid xvfb-run -a -s "-screen 0 1280x1024x24" \
    bash -c 'cd "$WINEPREFIX/drive_c" && exec wine "$1"' window "C:\\$folder\\kd4410-demo.exe" \
    >"$work/window.log" 2>&1 &
  window_pid=$!
  deadline=$((SECONDS + 60))
  until history=$(win 30 "C:\\$folder\\kd4410ctl.exe" history --json 2>&1) &&
    grep -qE '"operation": *"read"' <<<"$history"; do
    kill -0 "$window_pid" 2>/dev/null || fail "the window ended before recording a read:"$'\n'"$(cat "$work/window.log")"
    ((SECONDS < deadline)) || fail "no \"read\" record within 60 s; kd4410ctl.exe history --json said:"$'\n'"$history"
    sleep 2
  done
  echo "the window recorded its read"
  # Closed as by its close box (WM_CLOSE), so that it writes its settings.
  win 30 taskkill /IM kd4410-demo.exe || fail "taskkill /IM kd4410-demo.exe exited with $?"
  deadline=$((SECONDS + 30))
  while kill -0 "$window_pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "the window did not close within 30 s of taskkill:"$'\n'"$(cat "$work/window.log")"
    sleep 0.5
  done
  status=0
  wait "$window_pid" || status=$?
  window_pid=
  ((status == 0)) || fail "the window exited with $status:"$'\n'"$(cat "$work/window.log")"
  settle 60
fi

# Each user's own files, wherever wine named the user: the window's settings, the history and
# the simulated transmitter's EEPROM.
user_files() {
  { find "$drive_c"/users/*/AppData \( -path "*/Roaming/$name/*" -o -path '*/Local/kd4410/*' \
    -o -path '*/Local/kd4410-sim/*' \) -type f || true; } | LC_ALL=C sort
}
kept=$(user_files)
echo "the users' own files:"$'\n'"${kept:-none}"
if [[ -f $staging/kd4410-demo.exe && -f $staging/sqlite3.dll && -z $skipped ]]; then
  grep -q "/AppData/Roaming/$name/kd4410.uni$" <<<"$kept" || fail "the window wrote no settings (kd4410.uni)"
  grep -q '/AppData/Local/kd4410/history.sqlite$' <<<"$kept" || fail "the window wrote no history (history.sqlite)"
fi

step "uninstalling from Program Files"
uninstall "$folder"
[[ ! -e "$drive_c/Program Files/$name" ]] || fail "the program's folder is still there: $(cd "$drive_c/Program Files/$name" && find .)"
[[ ! -e "$menu/$name.lnk" && ! -e "$menu/$name (simulated transmitter).lnk" ]] || fail "the Start menu's entries are still there"
check_no_entry
[[ $(user_files) == "$kept" ]] || fail "uninstalling touched the users' files: before [$kept], after [$(user_files)]"

if [[ -n $skipped ]]; then skip "$skipped"; fi
step "passed"
