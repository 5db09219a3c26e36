"""Applying a given result: a texture file the test writes, with each model-change value. The
material and its image, the image's pixels against the file's, the UVs at each corner, the
changed face's ratio, one undo step for all of it; then the kept texture survives the
module's file going away and a reload of the saved .blend, packed or copied beside it."""
import os
import sys
import tempfile

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import support  # noqa: E402
from support import check, close, module  # noqa: E402

orv = support.orv_morvandel
folder = tempfile.mkdtemp(prefix="orv_blender_apply_")
os.environ["QT_QPA_PLATFORM"] = "offscreen"  # the stand-in module needs no display, but the operator asks

# 6 x 4 pixels, top row first: red at the top left, green top right, blue bottom left, white
# bottom right, a grey ramp elsewhere.
WIDTH, HEIGHT = 6, 4
CORNERS = {(0, 0): (255, 0, 0), (WIDTH - 1, 0): (0, 255, 0),
           (0, HEIGHT - 1): (0, 0, 255), (WIDTH - 1, HEIGHT - 1): (255, 255, 255)}


def pixel(x, y):
    return CORNERS.get((x, y), (40 * x, 30 * y, 100))


def image_matches_file(image, what):
    pixels = list(image.pixels)
    check(tuple(image.size) == (WIDTH, HEIGHT), "%s: image size %r" % (what, tuple(image.size)))
    if len(pixels) != WIDTH * HEIGHT * 4:
        return
    worst = 0
    for y in range(HEIGHT):
        for x in range(WIDTH):
            at = ((HEIGHT - 1 - y) * WIDTH + x) * 4  # Blender's rows go bottom up
            for channel in range(3):
                worst = max(worst, abs(pixels[at + channel] * 255 - pixel(x, y)[channel]))
    check(worst < 0.5, "%s: pixels differ from the file's by %.2f" % (what, worst))


def wall(name):
    """A 4 x 2 wall facing -Y, seen from the front (its first corner is the bottom left), and
    a side wall that is not selected."""
    return support.mesh_object(name, [[(-2, 0, 0), (2, 0, 0), (2, 0, 2), (-2, 0, 2)],
                                      [(2, 1, 0), (2, 1, 2), (2, 0, 2), (2, 0, 0)]],
                               location=(0, 3 * len(bpy.data.objects), 0))


def face_state(name):
    obj = bpy.data.objects[name]
    bm = support.edit_bmesh(obj)
    face = bm.faces[0]
    layer = bm.loops.layers.uv.active
    uvs = [tuple(round(c, 5) for c in loop[layer].uv) for loop in face.loops] if layer else None
    corners = [tuple(round(c, 5) for c in (obj.matrix_world @ v.co)) for v in face.verts]
    return corners, uvs, len(obj.data.materials), face.material_index


def textured_material(name):
    obj = bpy.data.objects[name]
    face = support.edit_bmesh(obj).faces[0]
    material = obj.data.materials[face.material_index]
    shader = next(n for n in material.node_tree.nodes if n.type == "BSDF_PRINCIPLED")
    links = shader.inputs["Base Color"].links
    if not links or links[0].from_node.type != "TEX_IMAGE":
        return material, None
    return material, links[0].from_node.image


def textured(name, texture, change, expected_size):
    obj = wall(name)
    support.edit(obj)
    before = face_state(name)
    module.use(support.GivenResult(accepted=True, path=texture, size=(WIDTH, HEIGHT), change=change))
    bpy.ops.ed.undo_push(message="before the photo texture")
    said = support.photo_texture()
    check(said is None, "%s: %r" % (name, said))
    corners, uvs, slots, index = face_state(name)
    check(index == slots - 1 and slots > before[2], "%s: the face has the new slot" % name)
    side = support.edit_bmesh(bpy.data.objects[name]).faces[1].material_index
    check(bpy.data.objects[name].data.materials[side] is None, "%s: the side wall keeps no material" % name)
    material, image = textured_material(name)
    check(image is not None, "%s: an image texture into Base Color" % name)
    if image is not None:
        image_matches_file(image, name)
    # The face's extent now, and where each corner lies on the texture.
    xs = [c[0] for c in corners]
    zs = [c[2] for c in corners]
    width, height = max(xs) - min(xs), max(zs) - min(zs)
    check(close(width, expected_size[0]) and close(height, expected_size[1]),
          "%s: face %.4f x %.4f, not %r" % (name, width, height, expected_size))
    check(close((min(xs) + max(xs)) / 2, 0) and close((min(zs) + max(zs)) / 2, 1),
          "%s: scaled about its centre" % name)
    for corner, uv in zip(corners, uvs):
        expected = ((corner[0] - min(xs)) / width, (corner[2] - min(zs)) / height)
        check(close(uv[0], expected[0]) and close(uv[1], expected[1]),
              "%s: uv %r at corner %r" % (name, uv, corner))
    check(uvs[0] == (0, 0) and uvs[2] == (1, 1), "%s: bottom left 0,0 and top right 1,1: %r" % (name, uvs))

    bpy.ops.ed.undo()
    check(face_state(name) == before, "%s: undo gives back mesh, UVs and slots: %r" % (name, face_state(name)))
    bpy.ops.ed.redo()
    check(face_state(name)[2] == slots, "%s: redo" % name)
    return textured_material(name)[1]


texture = os.path.join(folder, "OrvGiven.png")
support.write_png(texture, WIDTH, HEIGHT, pixel)
support.empty_scene()
orv.register()

# Unsaved: the texture is packed into the .blend.
for change, size in ((0, (4, 2)), (1, (3, 2)), (2, (4, 4 / 1.5))):
    image = textured("Wall%d" % change, texture, change, size)
    check(image is not None and image.packed_file is not None, "change %d: packed" % change)

# Saved: copied into textures/ beside the .blend.
blend = os.path.join(folder, "house.blend")
bpy.ops.object.mode_set(mode="OBJECT")
bpy.ops.wm.save_as_mainfile(filepath=blend)
image = textured("Copied", texture, 0, (4, 2))
kept = os.path.join(folder, "textures", "OrvGiven.png")
check(os.path.isfile(kept), "copied into textures/")
check(image is not None and image.filepath == "//textures/OrvGiven.png" and image.packed_file is None,
      "the copy is the image's file: %r" % (image.filepath if image else None))
bpy.ops.object.mode_set(mode="OBJECT")
bpy.ops.wm.save_mainfile()

# The module's file goes; the .blend, reloaded, still has every image.
os.remove(texture)
bpy.ops.wm.open_mainfile(filepath=blend)
for name in ("Wall0", "Wall1", "Wall2", "Copied"):
    obj = bpy.data.objects[name]
    material = obj.data.materials[obj.data.polygons[0].material_index]
    node = next(n for n in material.node_tree.nodes if n.type == "TEX_IMAGE")
    image_matches_file(node.image, name + " reloaded")

support.finish()
