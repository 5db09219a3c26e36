"""Blender's own quit with the module loaded, in Blender's full user interface on an X display:
the add-on loads the module, one dialog run is cancelled by a real Esc (xdotool), then
File > Quit (wm.quit_blender) ends Blender with the module and its application object still
there. The runner checks the exit status and that no crash report was written. A failure
here ends Blender at once with status 1."""
import os
import subprocess
import sys
import threading
import time
import traceback

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import support  # noqa: E402

TIMEOUT = 90
# However the user interface hangs, the run ends.
watchdog = threading.Timer(4 * TIMEOUT, lambda: os._exit(2))
watchdog.daemon = True
watchdog.start()


def press_escape_on_the_dialog():
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Orv Morvandel$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            subprocess.run(["xdotool", "windowactivate", "--sync", found[0]])
            subprocess.run(["xdotool", "key", "--window", found[0], "Escape"])
            return
        time.sleep(0.1)


def run_and_quit():
    try:
        support.orv_morvandel.register()
        dialog = support.module.load("")
        user = threading.Thread(target=press_escape_on_the_dialog)
        user.start()
        accepted = dialog.run(4, 3)
        user.join()
        if accepted or dialog.outcome() not in (None, support.module.OUTCOME_CANCELLED):
            raise AssertionError("the run was not cancelled: outcome %r" % dialog.outcome())
    except Exception:
        traceback.print_exc()
        os._exit(1)
    bpy.ops.wm.quit_blender()


bpy.app.timers.register(run_and_quit, first_interval=1)
