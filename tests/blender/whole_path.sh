#!/usr/bin/env bash
# Runs a test script in Blender on a private X display with a window manager; passes when
# Blender exits with status 0, wrote no crash report, and (where the script names one) the
# module removed the texture file it still had when Blender quit.
# Usage: whole_path.sh BLENDER WORK_FOLDER [SCRIPT [ui]]: whole_path_test.py by default, in
# background mode unless "ui" asks for Blender's full user interface.
set -euo pipefail
blender=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
script=$here/${3:-whole_path_test.py}
mode=-b
[ "${4:-}" = ui ] && mode=--no-window-focus
rm -rf "$work"
mkdir -p "$work/screen" "$work/tmp"
inner='
set -u
openbox >/dev/null 2>&1 &
wm=$!
for _ in $(seq 300); do xdotool get_num_desktops >/dev/null 2>&1 && break; sleep 0.1; done
status=0
TMPDIR=$ORV_TEST_FOLDER/tmp "$0" "$2" --factory-startup --python-exit-code 1 --python "$1" || status=$?
kill $wm 2>/dev/null || true
exit $status
'
status=0
ORV_TEST_FOLDER=$work ORV_FRAMEBUFFER=$work/screen/Xvfb_screen0 \
  xvfb-run -a -s "-screen 0 1600x1200x24 -fbdir $work/screen" \
  bash -c "$inner" "$blender" "$script" "$mode" || status=$?
crashes=$(find "$work/tmp" -maxdepth 1 -name "*.crash.txt" 2>/dev/null | head -5)
if [ -n "$crashes" ]; then
  echo "Blender wrote a crash report: $crashes"
  cat $crashes
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "Blender exited with status $status"
  exit 1
fi
left=$(cat "$work/left-at-exit" 2>/dev/null || true)
if [ "$script" = "$here/whole_path_test.py" ] && { [ -z "$left" ] || [ -e "$left" ]; }; then
  echo "the module's texture file is still there after Blender quit: '$left'"
  exit 1
fi
rm -rf "$work"
