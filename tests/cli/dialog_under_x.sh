#!/usr/bin/env bash
# Runs dialog_under_x.py against `orv dialog` on a private X display (Xvfb) with a window
# manager (openbox, with its own small configuration: no key of the dialog's is taken).
# Exit status 77 (skipped) where xvfb-run, openbox, xdotool, xwininfo or python3 is missing.
# Usage: dialog_under_x.sh ORV WORK_FOLDER [PYTHON]
set -euo pipefail
orv=$1
work=$2
python=${3:-python3}
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run openbox xdotool xwininfo "$python"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool not found: skipped"
    exit 77
  fi
done
rm -rf "$work"
mkdir -p "$work/screen" "$work/config"
cat >"$work/config/rc.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <keyboard>
    <keybind key="W-m"><action name="ToggleMaximize"/></keybind>
  </keyboard>
  <mouse>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
  </mouse>
</openbox_config>
XML
inner='
set -u
openbox --config-file "$ORV_TEST_FOLDER/config/rc.xml" >/dev/null 2>&1 &
wm=$!
for _ in $(seq 300); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
status=0
"$0" "$1" "$2" || status=$?
kill $wm 2>/dev/null || true
exit $status
'
status=0
ORV_TEST_FOLDER=$work ORV_FRAMEBUFFER=$work/screen/Xvfb_screen0 \
  xvfb-run -a -s "-screen 0 1600x1200x24 -fbdir $work/screen" \
  bash -c "$inner" "$python" "$here/dialog_under_x.py" "$orv" || status=$?
[ "$status" -eq 0 ] && rm -rf "$work/screen"
exit $status
