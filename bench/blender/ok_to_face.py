"""What the Blender operator adds after the dialog's OK, for a 2048 x 2048 texture, beside the
dialog's own OK path. Run by ok_to_face.sh:

  blender -b --factory-startup --python ok_to_face.py -- ADDON_DIR ORV PHOTO CORNERS... 

Each round, in turn: the OK path's work, as orv texture does it (the final build at
2048 x 2048 and the JPEG written, from a small photograph whose decode is a few
milliseconds), timed as a process; then the operator with that texture as the dialog's result
on a fresh face (the result read, the file kept, the image decoded, the material, the UVs, the
undo step), once with the .blend unsaved (the texture packed) and once saved (copied into
textures/). Prints the medians and operator / OK path."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import bpy

arguments = sys.argv[sys.argv.index("--") + 1:]
addon_dir, orv, photo, corners = arguments[0], arguments[1], arguments[2], arguments[3:7]
rounds = int(os.environ.get("BENCH_ROUNDS", "9"))
sys.path.insert(0, addon_dir)
import orv_morvandel  # noqa: E402
from orv_morvandel import module  # noqa: E402


class Result:
    def __init__(self, path):
        self.path = path

    def set_host_name(self, name):
        pass

    def run(self, width, height):
        return True

    def texture_file(self):
        return self.path

    def texture_size(self):
        return 2048, 2048

    def model_change(self):
        return 1

    def unload(self):
        pass


def fresh_face(name):
    if bpy.context.object is not None and bpy.context.object.mode != "OBJECT":
        bpy.ops.object.mode_set(mode="OBJECT")
    bpy.ops.mesh.primitive_plane_add(size=2, location=(3 * len(bpy.data.objects), 0, 1),
                                     rotation=(1.5708, 0, 0))
    bpy.context.object.name = name
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.select_all(action="SELECT")


def operator_time(texture, name):
    fresh_face(name)
    module.use(Result(texture))
    start = time.perf_counter()
    bpy.ops.mesh.orv_photo_texture("EXEC_DEFAULT", True)
    obj = bpy.context.edit_object
    image = obj.data.materials[-1].node_tree.nodes["Image Texture"].image
    assert tuple(image.size) == (2048, 2048)  # decodes the image, as the viewport will
    return time.perf_counter() - start


os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
work = tempfile.mkdtemp(prefix="orv_bench_blender_")
bpy.ops.wm.read_factory_settings(use_empty=True)
orv_morvandel.register()
times = {"ok path": [], "operator, packed": [], "operator, copied": []}
blend = os.path.join(work, "bench.blend")
for round_number in range(rounds):
    texture = os.path.join(work, "texture%d.jpg" % round_number)
    start = time.perf_counter()
    subprocess.run([orv, "texture", photo, "--corners", *corners, "--size", "2048x2048", "-o", texture],
                   check=True, stdout=subprocess.DEVNULL)
    times["ok path"].append(time.perf_counter() - start)
    # Unsaved first, then saved; a new file each round keeps the scene small.
    bpy.ops.wm.read_factory_settings(use_empty=True)
    times["operator, packed"].append(operator_time(texture, "Packed"))
    bpy.ops.object.mode_set(mode="OBJECT")
    bpy.ops.wm.save_as_mainfile(filepath=blend)
    times["operator, copied"].append(operator_time(texture, "Copied"))

ok = statistics.median(times["ok path"])
print("\n%-18s %10s %10s" % ("row", "median s", "/ ok path"))
for row, values in times.items():
    median = statistics.median(values)
    print("%-18s %10.3f %10.2f" % (row, median, median / ok))
print("goal: each operator row at most 0.2 s (%d rounds, interleaved)" % rounds)
