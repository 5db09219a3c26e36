"""The installed add-on: used in place from PREFIX/share/orv-morvandel/blender/ it finds the
module installed under PREFIX; its zip installs through Blender's own add-on installer and
enables. Usage: blender -b --factory-startup --python installed_test.py -- PREFIX"""
import os
import sys

import addon_utils
import bpy

prefix = os.path.realpath(sys.argv[sys.argv.index("--") + 1])
folder = os.path.join(prefix, "share", "orv-morvandel", "blender")
failures = []

sys.path.insert(0, folder)
from orv_morvandel import module  # noqa: E402

loaded = module.load("")
if not os.path.realpath(loaded.path).startswith(prefix + os.sep):
    failures.append("the installed add-on loaded %s, not the module under %s" % (loaded.path, prefix))
module.unload()
sys.path.remove(folder)
for name in [name for name in sys.modules if name.startswith("orv_morvandel")]:
    del sys.modules[name]

bpy.ops.preferences.addon_install(filepath=os.path.join(folder, "orv_morvandel.zip"))
addon_utils.enable("orv_morvandel", default_set=True)
if not hasattr(bpy.types, "MESH_OT_orv_photo_texture"):
    failures.append("the add-on installed from the zip did not register its operator")
addon_utils.disable("orv_morvandel")

if failures:
    raise AssertionError("\n".join(failures))
print("all checks passed")
