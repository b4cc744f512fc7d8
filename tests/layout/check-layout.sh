#!/usr/bin/env bash
# The folders' rules, checked on the sources: each rule lists the files that break it.
#   - Qt only in app/ and report/;
#   - device/ includes nothing of the folders above it, config/ nothing but device/ and platform/;
#   - the trend, its recording, the records and the History browser observe the device session
#     and never include the main window's header;
#   - kd4410ctl reaches transmitters through device::Transmitter, never the USB library's entry points.
set -uo pipefail
shopt -s lastpipe  # the rules run in this shell, so that they can mark the check failed
src=${1:?usage: check-layout.sh SOURCE_DIR}
cd "$src" || exit 2
failed=0
rule() {  # rule DESCRIPTION, then the offending lines on stdin
    local found
    found=$(cat)
    if [[ -n $found ]]; then
        echo "broken: $1"
        echo "$found" | sed 's/^/  /'
        failed=1
    fi
}
grep -rn --include='*.h' --include='*.cpp' -E '#include <Q' . | grep -vE '^\./(app|report)/' | rule "Qt outside app/ and report/"
grep -rn -E '#include "(config|trend|files|history|lang|app|ctl|report)/' device | rule "device/ includes a folder above it"
grep -rn -E '#include "(trend|files|history|lang|app|ctl|report)/' config | rule "config/ includes a folder above it"
grep -ln '"app/MainF.h"' app/Trend* app/WindowRecorder* app/HistoryBrowser* app/DeviceSession* 2>/dev/null |
    rule "an observer of the device session includes MainF.h"
grep -rn -E 'entryPoints|MPUSB(Open|Close|Read|Write|GetDeviceCount|GetLastOpenError)\b' ctl |
    rule "kd4410ctl calls the USB library past device::Transmitter"
[[ $failed == 0 ]] && echo "the folders keep their rules"
exit $failed
