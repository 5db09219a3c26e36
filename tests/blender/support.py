"""What the Blender tests share: the add-on from the build tree, meshes made from corners, a
stand-in module that gives a result without a dialog, and checks that fail the run at the end
(blender --python-exit-code 1)."""
import math
import os
import struct
import sys
import zlib

import bmesh
import bpy

ADDON_FOLDER = os.environ["ORV_BLENDER_ADDON_DIR"]
if ADDON_FOLDER not in sys.path:
    sys.path.insert(0, ADDON_FOLDER)

import orv_morvandel  # noqa: E402
from orv_morvandel import module  # noqa: E402

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)


def close(a, b, tolerance=1e-4):
    return abs(a - b) <= tolerance


def finish():
    if failures:
        raise AssertionError("%d checks failed:\n%s" % (len(failures), "\n".join(failures)))
    print("all checks passed")


def write_png(path, width, height, pixel):
    """An 8-bit RGB PNG whose pixel (x, y), top row first, is pixel(x, y)."""
    rows = b"".join(b"\0" + bytes(v for x in range(width) for v in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n"
                  + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                  + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def empty_scene():
    bpy.ops.wm.read_factory_settings(use_empty=True)


def mesh_object(name, faces, location=(0, 0, 0), rotation=(0, 0, 0), scale=(1, 1, 1)):
    """An object whose mesh has the given faces (lists of corners); the first is selected."""
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    for corners in faces:
        verts = [bm.verts.new(corner) for corner in corners]
        bm.faces.new(verts)
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    obj.location = location
    obj.rotation_euler = [math.radians(angle) for angle in rotation]
    obj.scale = scale
    return obj


def edit(obj, selected=(0,)):
    """Edit Mode on obj with exactly the faces numbered in selected selected."""
    if bpy.context.object is not None and bpy.context.object.mode != "OBJECT":
        bpy.ops.object.mode_set(mode="OBJECT")
    for other in bpy.context.scene.objects:
        other.select_set(False)
    bpy.context.view_layer.objects.active = obj
    obj.select_set(True)
    bpy.context.view_layer.update()
    for number, polygon in enumerate(obj.data.polygons):
        polygon.select = number in selected
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.context.tool_settings.mesh_select_mode = (False, False, True)


def edit_bmesh(obj):
    bm = bmesh.from_edit_mesh(obj.data)
    bm.faces.ensure_lookup_table()
    bm.verts.ensure_lookup_table()
    return bm


class GivenResult:
    """A module that ends every run with the result given, recording the face size it got."""

    def __init__(self, accepted=False, path="", size=(0, 0), change=0, outcome=None):
        self.accepted, self.path, self.size, self.change = accepted, path, size, change
        self.ended = outcome
        self.runs = []
        self.unloaded = False

    def set_host_name(self, name):
        self.host_name = name

    def run(self, width, height):
        self.runs.append((width, height))
        return self.accepted

    def outcome(self):
        return self.ended

    def texture_file(self):
        return self.path if self.accepted else ""

    def texture_size(self):
        return self.size

    def model_change(self):
        return self.change

    def unload(self):
        self.unloaded = True


def photo_texture():
    """Runs the operator as the menu does; the error it reports, or None."""
    try:
        result = bpy.ops.mesh.orv_photo_texture("EXEC_DEFAULT", True)
    except RuntimeError as error:
        return str(error)
    return None if "FINISHED" in result or "CANCELLED" in result else str(result)
