"""The face's frame and the sizes the operator hands the dialog, for walls facing eight
directions, a roof, floors, an n-gon and a rotated, non-uniformly scaled object; the reports
for a wrong selection, a missing display and a missing module; the add-on registered and
unregistered twice."""
import math
import os
import sys

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import support  # noqa: E402
from support import check, close, module  # noqa: E402

orv = support.orv_morvandel
frame_of = orv.face_frame.frame_of

for _ in range(2):
    orv.register()
    check(hasattr(bpy.types, "MESH_OT_orv_photo_texture"), "registered")
    orv.unregister()
    check(not hasattr(bpy.types, "MESH_OT_orv_photo_texture"), "unregistered")
orv.register()

# The size integers keep the quotient to six significant digits, both within 32 bits.
for width, height in ((4, 3), (3, 4), (1, 1), (1234.5678, 1), (1, 0.00123456), (2e-3, 7e3)):
    w, h = orv.face_frame.size_integers(width, height)
    check(0 < w < 2**31 and 0 < h < 2**31, "size integers in range for %r" % ((width, height),))
    check(abs(w / h / (width / height) - 1) < 5e-6, "quotient of %r: %d / %d" % ((width, height), w, h))


def wall(angle, width=4.0, height=2.0):
    """A wall facing the direction angle degrees from +X (counter-clockwise from above)."""
    a = math.radians(angle)
    normal = (math.cos(a), math.sin(a))
    right = (-normal[1], normal[0])  # up x normal
    corners = []
    for u, v in ((-1, 0), (1, 0), (1, 1), (-1, 1)):
        corners.append((right[0] * u * width / 2, right[1] * u * width / 2, v * height))
    return corners, normal, right


support.empty_scene()
given = support.GivenResult(accepted=False)
module.use(given)
os.environ["QT_QPA_PLATFORM"] = "offscreen"

for angle in range(0, 360, 45):
    corners, normal, right = wall(angle)
    obj = support.mesh_object("Wall%d" % angle, [corners])
    support.edit(obj)
    frame = frame_of(orv.texture.world_points(obj, support.edit_bmesh(obj).faces[0]))
    check(close(frame.width, 4) and close(frame.height, 2), "wall %d size" % angle)
    check(close(frame.normal.x, normal[0]) and close(frame.normal.y, normal[1]), "wall %d normal" % angle)
    check(close(frame.right.x, right[0]) and close(frame.right.y, right[1]), "wall %d right" % angle)
    check(close(frame.up.z, 1), "wall %d up" % angle)
    check(support.photo_texture() is None, "wall %d operator" % angle)
    check(given.runs[-1] == (200000, 100000), "wall %d face size %r" % (angle, given.runs[-1]))

# Planar faces: (name, corners, object transform, width, height).
slope = math.radians(30)
faces = [
    ("roof", [(0, 0, 0), (4, 0, 0), (4, 3 * math.cos(slope), 3 * math.sin(slope)),
              (0, 3 * math.cos(slope), 3 * math.sin(slope))], {}, 4, 3),
    # Within 1 degree of horizontal: up is the longest edge, here along X.
    ("floor", [(0, 0, 0), (0, 2, 0), (5, 2, 0), (5, 0, 0)], {}, 2, 5),
    ("tilted floor", [(0, 0, 0), (5, 0, 0), (5, 2, 2 * math.tan(math.radians(0.5))),
                      (0, 2, 2 * math.tan(math.radians(0.5)))], {}, 2 / math.cos(math.radians(0.5)), 5),
    ("gable n-gon", [(0, 0, 0), (4, 0, 0), (4, 0, 3), (2, 0, 5), (0, 0, 3)], {}, 4, 5),
    ("scaled, rotated", [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)],
     {"rotation": (0, 0, 30), "scale": (3, 1, 2), "location": (5, 5, 1)}, 3, 2),
]
for name, corners, transform, width, height in faces:
    obj = support.mesh_object(name, [corners], **transform)
    support.edit(obj)
    frame = frame_of(orv.texture.world_points(obj, support.edit_bmesh(obj).faces[0]))
    check(close(frame.width, width) and close(frame.height, height),
          "%s size %.4f x %.4f" % (name, frame.width, frame.height))
    check(support.photo_texture() is None, "%s operator" % name)
    expected = orv.face_frame.size_integers(width, height)
    check(given.runs[-1] == expected, "%s face size %r, not %r" % (name, given.runs[-1], expected))

# Reports: a wrong selection, no display, no module. None of them runs the dialog.
runs = len(given.runs)
two = support.mesh_object("Two", [wall(0)[0], [(x, y + 3, z) for x, y, z in wall(0)[0]]])
for selected in ((), (0, 1)):
    support.edit(two, selected)
    said = support.photo_texture()
    check(said is not None and "Select one face" in said, "selection %r: %r" % (selected, said))
support.edit(two, (1,))
for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    os.environ.pop(name, None)
said = support.photo_texture()
check(said is not None and "No display" in said, "no display: %r" % said)
os.environ["QT_QPA_PLATFORM"] = "offscreen"
# A run that ends without a texture says why, where the module tells; a cancel says nothing.
for outcome, told in ((3, "No display"), (4, "open already"), (5, "failed"), (2, None)):
    module.use(support.GivenResult(accepted=False, outcome=outcome))
    said = support.photo_texture()
    check(said is None if told is None else (said is not None and told in said),
          "outcome %d: %r" % (outcome, said))
module.use(None)
missing = "/nonexistent/liborvmorvandel.so"
bpy.context.preferences.addons.new().module = "orv_morvandel"
bpy.context.preferences.addons["orv_morvandel"].preferences.module_path = missing
said = support.photo_texture()
check(said is not None and missing in said, "missing module: %r" % said)
check(len(given.runs) == runs, "no dialog for a report")

support.finish()
