"""The whole path, in Blender's own process on an X display (Xvfb, with a window manager):
the operator runs the real dialog; a thread of this script acts as the user with real pointer
and key events (xdotool): it opens a photograph the test made, clicks the four corners of the
wall it finds on the screen and presses OK. The face then carries the wall. The texture is
kept beside the saved .blend; unloading the module removes its file; the reloaded .blend
still shows the wall; a cancelled run changes nothing; and Blender quits with the module
still loaded after one more accepted run (the runner checks its exit status, that no crash
report was written and that the module removed that run's texture file).

Needs ORV_FRAMEBUFFER (Xvfb's -fbdir screen file) and ORV_TEST_FOLDER."""
import os
import struct
import sys
import threading

import bpy

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import support  # noqa: E402
from support import check, module  # noqa: E402
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import TIMEOUT, geometry, inside, wait_for, window_named, xdotool  # noqa: E402

orv = support.orv_morvandel
folder = os.environ["ORV_TEST_FOLDER"]
framebuffer = os.environ["ORV_FRAMEBUFFER"]

# The photograph: a wall in perspective on a grey ground, red on its left, blue on its right.
PHOTO_SIZE = (480, 360)
WALL = [(70, 50), (400, 80), (380, 310), (90, 290)]  # top left, top right, bottom right, bottom left
RED, BLUE, GROUND = (220, 40, 30), (30, 60, 220), (90, 90, 90)


def photo_pixel(x, y):
    if not inside(WALL, x + 0.5, y + 0.5):
        return GROUND
    top = ((WALL[0][0] + WALL[1][0]) / 2, (WALL[0][1] + WALL[1][1]) / 2)
    bottom = ((WALL[3][0] + WALL[2][0]) / 2, (WALL[3][1] + WALL[2][1]) / 2)
    side = (bottom[0] - top[0]) * (y - top[1]) - (bottom[1] - top[1]) * (x - top[0])
    return RED if side > 0 else BLUE


def screen_rows(window):
    """The rows of the screen within the window, as (x0, y, bytes in blue, green, red, x
    order), from Xvfb's XWD file."""
    x0, y0, w, h = geometry(window)
    with open(framebuffer, "rb") as source:
        data = source.read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    bytes_per_line, colours = fields[12], fields[19]
    start = header_size + colours * 12
    x0, x1 = max(0, x0), min(width, x0 + w)
    for y in range(max(0, y0), min(height, y0 + h)):
        at = start + y * bytes_per_line
        yield x0, y, data[at + 4 * x0:at + 4 * x1]


def positions(row, colour):
    """Where the colour is in a row of 4-byte pixels (the source view draws photograph pixels
    unchanged)."""
    pattern = bytes((colour[2], colour[1], colour[0]))
    at = row.find(pattern)
    while at >= 0:
        if at % 4 == 0:
            yield at // 4
        at = row.find(pattern, at + 1)


def wall_on_screen(window):
    """The wall's four corners on the screen: the leftmost red and rightmost blue pixels of
    each row give its sides. None when it is not shown; and the count of wall pixels."""
    lefts, rights, count = [], [], 0
    for x0, y, row in screen_rows(window):
        reds = list(positions(row, RED))
        blues = list(positions(row, BLUE))
        count += len(reds) + len(blues)
        if reds:
            lefts.append((x0 + reds[0], y))
        if blues:
            rights.append((x0 + blues[-1], y))
    if len(lefts) < 10 or len(rights) < 10:
        return None, count
    corners = [min(lefts, key=lambda p: p[0] + p[1]), max(rights, key=lambda p: p[0] - p[1]),
               max(rights, key=lambda p: p[0] + p[1]), min(lefts, key=lambda p: p[0] - p[1])]
    return corners, count


class User(threading.Thread):
    """Works the dialog while the operator waits for it in the main thread."""

    def __init__(self, photo, accept):
        super().__init__(daemon=True)
        self.photo, self.accept, self.error = photo, accept, None

    def run(self):
        try:
            self.work()
        except Exception as error:  # reported by the main thread
            self.error = error
            xdotool("key", "Escape")

    def work(self):
        dialog = wait_for(lambda: window_named("Orv Morvandel$"), "the dialog")
        xdotool("windowactivate", "--sync", dialog)
        if not self.accept:
            xdotool("key", "--window", dialog, "Escape")
            return
        xdotool("key", "ctrl+o")
        wait_for(lambda: (xdotool("getactivewindow") or dialog) != dialog, "the file dialog")
        xdotool("type", "--delay", 10, self.photo)
        xdotool("key", "Return")
        wait_for(lambda: window_named(os.path.basename(self.photo)), "the photograph in the dialog")
        corners, count = wait_for(lambda: (lambda seen: seen if seen[0] else None)(wall_on_screen(dialog)),
                                  "the wall on the screen")
        for x, y in corners:
            xdotool("mousemove", "--sync", x, y)
            xdotool("click", 1)
        # The preview shows the texture: more coloured pixels than the photograph alone.
        wait_for(lambda: wall_on_screen(dialog)[1] > count * 1.2, "the preview")
        xdotool("key", "alt+o")


def run_operator(user):
    user.start()
    said = support.photo_texture()
    user.join(TIMEOUT)
    check(user.error is None, "the user's part: %r" % user.error)
    return said


photo = os.path.join(folder, "facade.png")
support.write_png(photo, PHOTO_SIZE[0], PHOTO_SIZE[1], photo_pixel)
support.empty_scene()
orv.register()
blend = os.path.join(folder, "house.blend")
bpy.ops.wm.save_as_mainfile(filepath=blend)
wall = support.mesh_object("Wall", [[(-2, 0, 0), (2, 0, 0), (2, 0, 1.5), (-2, 0, 1.5)]])
support.edit(wall)

said = run_operator(User(photo, accept=True))
check(said is None, "the operator: %r" % said)
temporary = module.loaded().texture_file() if module.loaded() else ""
check(os.path.isfile(temporary), "the module's texture file %r" % temporary)


def wall_texture():
    obj = bpy.data.objects["Wall"]
    material = obj.data.materials[obj.data.polygons[0].material_index] if obj.data.materials else None
    node = next((n for n in material.node_tree.nodes if n.type == "TEX_IMAGE"), None) if material else None
    return node.image if node else None


def carries_the_wall(image, what):
    """Red on the face's left, blue on its right, as seen from the front."""
    if image is None:
        check(False, "%s: no image" % what)
        return
    width, height = image.size
    pixels = image.pixels[:]
    for fraction, colour in ((0.2, RED), (0.8, BLUE)):
        at = ((height // 2) * width + int(width * fraction)) * 4
        seen = [round(pixels[at + c] * 255) for c in range(3)]
        check(all(abs(seen[c] - colour[c]) < 40 for c in range(3)),
              "%s: at %.0f %% across %r, not %r" % (what, fraction * 100, seen, colour))


bpy.ops.object.mode_set(mode="OBJECT")
carries_the_wall(wall_texture(), "applied")
check(wall_texture() is not None and wall_texture().filepath.startswith("//textures/"), "kept beside the .blend")
bpy.ops.wm.save_mainfile()

module.unload()
check(not os.path.exists(temporary), "the module's file is gone once it is unloaded")
bpy.ops.wm.open_mainfile(filepath=blend)
carries_the_wall(wall_texture(), "reloaded")

# Loaded again, a cancelled run changes nothing; an accepted one leaves a texture file, which
# must be gone once Blender has quit with the module still loaded (the runner checks).
wall = bpy.data.objects["Wall"]
support.edit(wall)
slots = len(wall.data.materials)
said = run_operator(User(photo, accept=False))
check(said is None, "the cancelled operator: %r" % said)
check(len(bpy.data.objects["Wall"].data.materials) == slots, "a cancelled run adds no material")
said = run_operator(User(photo, accept=True))
check(said is None, "the operator once more: %r" % said)
temporary = module.loaded().texture_file() if module.loaded() else ""
check(os.path.isfile(temporary), "the module's second texture file %r" % temporary)
with open(os.path.join(folder, "left-at-exit"), "w") as out:
    out.write(temporary)
support.finish()
