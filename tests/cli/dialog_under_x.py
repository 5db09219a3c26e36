"""`orv dialog` on an X display with a window manager, worked with real pointer and key
events (xdotool) and checked on the screen (Xvfb's framebuffer file) and in the textures the
runs write. Two runs:

1. The window is sized, a photograph opened by Ctrl+O and a typed path, and its four corner
   marks clicked in a crossed order (bottom right, top left, bottom left, top right): the
   preview shows a texture. Tab brings a dotted focus frame onto an icon button. A corner
   held and dragged changes the preview before the release; it is brought back and let go.
   The wheel zooms in about the pointer, and a right-button drag pans the view (no menu
   opens). The window is maximised, and OK ends the run.
2. The window opens maximised; restored, it gets back the size it had before. Alt+Right
   and Alt+Shift+Down nudge the corner touched last by one and by ten photograph pixels, and
   OK writes the texture again: at one of its corners, and only there, the photograph is
   sampled one pixel right and ten down.

The photograph: a wall (red left half, blue right half) on a green-grey ground, with a mark
at each corner whose red rises 24 a pixel to the right and whose green rises 6 a pixel
downwards, so that a texture's corner pixel tells where its corner lies; a magenta square in
the middle to follow when the view moves.

Needs ORV_FRAMEBUFFER (Xvfb's -fbdir screen file) and ORV_TEST_FOLDER; argument: orv."""
import json
import os
import select
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import TIMEOUT, geometry, inside, wait_for, window_named, xdotool  # noqa: E402

orv = sys.argv[1] if len(sys.argv) > 1 else "orv"
folder = os.environ.get("ORV_TEST_FOLDER", ".")
framebuffer = os.environ.get("ORV_FRAMEBUFFER", "")
shots = os.path.join(folder, "shots")

PHOTO_SIZE = (480, 360)
WALL = [(70, 50), (400, 80), (380, 310), (90, 290)]  # top left, top right, bottom right, bottom left
MIDDLE = (240, 180)
RED, BLUE, GROUND, MAGENTA = (220, 40, 30), (30, 60, 220), (120, 150, 110), (255, 0, 255)
MARK_X, MARK_Y = 5, 20  # half sizes of a corner mark
RED_STEP, GREEN_STEP = 24, 6
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED: " + what, flush=True)
    return condition


def photo_pixel(x, y):
    for cx, cy in WALL:
        if abs(x - cx) <= MARK_X and abs(y - cy) <= MARK_Y:
            return (128 + RED_STEP * (x - cx), 128 + GREEN_STEP * (y - cy), 0)
    if abs(x - MIDDLE[0]) <= 7 and abs(y - MIDDLE[1]) <= 7:
        return MAGENTA
    if not inside(WALL, x + 0.5, y + 0.5):
        return GROUND
    return RED if x < MIDDLE[0] else BLUE


def write_bmp(path, width, height, pixel):
    stride = (3 * width + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + bytes(stride - 3 * width))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + data)


def read_bmp(path):
    """(width, height, pixel(x, y) -> (r, g, b)) of a 24-bit BMP."""
    with open(path, "rb") as source:
        data = source.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    assert bits == 24, "a 24-bit BMP, not %d" % bits
    stride = (3 * width + 3) & ~3
    top_down = height < 0
    height = abs(height)

    def pixel(x, y):
        at = offset + (y if top_down else height - 1 - y) * stride + 3 * x
        return data[at + 2], data[at + 1], data[at]
    return width, height, pixel


class Screen:
    """The screen as the framebuffer file holds it now, within a rectangle."""

    def __init__(self, rect):
        with open(framebuffer, "rb") as source:
            data = source.read()
        fields = struct.unpack(">25I", data[:100])
        header_size, width, height = fields[0], fields[4], fields[5]
        self.bytes_per_line = fields[12]
        self.start = header_size + fields[19] * 12
        self.data = data
        x0, y0, w, h = rect
        self.x0, self.y0 = max(0, x0), max(0, y0)
        self.x1, self.y1 = min(width, x0 + w), min(height, y0 + h)

    def row(self, y):
        at = self.start + y * self.bytes_per_line
        return self.data[at + 4 * self.x0:at + 4 * self.x1]

    def pixel(self, x, y):
        at = self.start + y * self.bytes_per_line + 4 * x
        b, g, r = self.data[at:at + 3]
        return r, g, b

    def where(self, *colours):
        """The screen points whose colour lies within one of the colours' ranges, each
        ((red low, red high), (green low, high), (blue low, high)); worked a row at a time
        through byte tables, one bit a pixel."""
        masks = []
        for ranges in colours:
            tables = [bytes(1 if low <= v <= high else 0 for v in range(256)) for low, high in ranges]
            masks.append(tables)
        points = []
        for y in range(self.y0, self.y1):
            row = self.row(y)
            hits = 0
            for tables in masks:
                hit = -1
                for channel, table in zip((2, 1, 0), tables):
                    hit &= int.from_bytes(row[channel::4].translate(table), "little")
                    if not hit:
                        break
                hits |= hit
            while hits:
                low = hits & -hits
                points.append((self.x0 + (low.bit_length() - 1) // 8, y))
                hits ^= low
        return points

    def crop(self, rect):
        x0, y0, w, h = rect
        return b"".join(self.data[self.start + y * self.bytes_per_line + 4 * x0:
                                  self.start + y * self.bytes_per_line + 4 * (x0 + w)]
                        for y in range(y0, y0 + h))

    def save(self, name, rect=None):
        """A PNG of part of the screen, for a person to look at."""
        x0, y0, w, h = rect or (self.x0, self.y0, self.x1 - self.x0, self.y1 - self.y0)
        raw = bytearray()
        for y in range(y0, y0 + h):
            at = self.start + y * self.bytes_per_line + 4 * x0
            row = self.data[at:at + 4 * w]
            raw.append(0)
            for i in range(0, len(row), 4):
                raw += bytes((row[i + 2], row[i + 1], row[i]))

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
        os.makedirs(shots, exist_ok=True)
        with open(os.path.join(shots, name + ".png"), "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                      chunk(b"IDAT", zlib.compress(bytes(raw))) + chunk(b"IEND", b""))


def around(colour, tolerance=12):
    """The ranges of a colour give or take the tolerance, for Screen.where."""
    return tuple((max(0, c - tolerance), min(255, c + tolerance)) for c in colour)


def clusters(points, gap=3):
    """Groups of points within `gap` of each other, largest first."""
    left = set(points)
    groups = []
    while left:
        seed = left.pop()
        group, todo = [seed], [seed]
        while todo:
            x, y = todo.pop()
            for dx in range(-gap, gap + 1):
                for dy in range(-gap, gap + 1):
                    p = (x + dx, y + dy)
                    if p in left:
                        left.remove(p)
                        group.append(p)
                        todo.append(p)
        groups.append(group)
    return sorted(groups, key=len, reverse=True)


def centre(group):
    return (round(sum(p[0] for p in group) / len(group)), round(sum(p[1] for p in group) / len(group)))


def box(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


class Dialog:
    def __init__(self, window):
        self.window = window

    def screen(self):
        return Screen(geometry(self.window))

    def photo_box(self, screen):
        """Where the photograph is shown: the ground's extent."""
        ground = screen.where(around(GROUND, 3))
        return box(ground) if len(ground) > 1000 else None

    def marks(self, screen, photo):
        """The corner marks inside the photograph's box, as screen points in the order of
        WALL (the marks' red rises to the right and green downwards, blue is 0)."""
        x0, y0, w, h = photo
        points = [p for p in screen.where(((8, 255), (8, 255), (0, 7)))
                  if x0 <= p[0] < x0 + w and y0 <= p[1] < y0 + h]
        groups = [centre(g) for g in clusters(points)[:4] if len(g) >= 8]
        if len(groups) != 4:
            return None
        ordered = []
        for cx, cy in WALL:
            # The mark nearest where the corner lies in the box.
            target = (x0 + cx * w / PHOTO_SIZE[0], y0 + cy * h / PHOTO_SIZE[1])
            ordered.append(min(groups, key=lambda p: (p[0] - target[0]) ** 2 + (p[1] - target[1]) ** 2))
        return ordered if len(set(ordered)) == 4 else None

    def magenta(self, screen, area):
        """The middle square within an area of the screen: its centre and box."""
        x0, y0, w, h = area
        points = [p for p in screen.where(around(MAGENTA, 20)) if x0 <= p[0] < x0 + w and y0 <= p[1] < y0 + h]
        groups = clusters(points)
        return (centre(groups[0]), box(groups[0])) if groups and len(groups[0]) >= 4 else None

    def preview_box(self, screen, photo):
        """The wall's colours right of the photograph: the texture in the preview."""
        x0, y0, w, h = photo
        points = [p for p in screen.where(around(RED), around(BLUE))
                  if p[0] >= x0 + w + 4]
        return box(points) if len(points) > 200 else None


def settled(dialog, what):
    """The dialog's screen once two reads in a row agree: whatever was being drawn is done."""
    last = [dialog.screen()]

    def same():
        now = dialog.screen()
        agree = now.data == last[0].data
        last[0] = now
        return now if agree else None
    return wait_for(same, what)


def wait_for_change(dialog, rect, before, what):
    return wait_for(lambda: dialog.screen().crop(rect) != before, what)


def focus_frame(before, after, rect):
    """An icon button's dotted focus frame that appeared between two screens: a group of
    changed points, 16 to 40 pixels a side, lying on its box's edges and dark."""
    x0, y0, w, h = rect
    changed = []
    for y in range(y0, y0 + h):
        a, b = before.row(y), after.row(y)
        if a == b:
            continue
        for i in range(0, min(len(a), len(b)), 4):
            if a[i:i + 3] != b[i:i + 3]:
                changed.append((before.x0 + i // 4, y))
    for group in clusters(changed, gap=3):
        bx, by, bw, bh = box(group)
        if not (16 <= bw <= 40 and 16 <= bh <= 40):
            continue
        on_edges = [p for p in group if p[0] in (bx, bx + bw - 1) or p[1] in (by, by + bh - 1)]
        dark = [p for p in on_edges if sum(after.pixel(*p)) < 240]
        if len(on_edges) >= 0.9 * len(group) and len(dark) >= 0.9 * len(on_edges) and len(group) >= (bw + bh) / 2:
            return bx, by, bw, bh
    return None


def first_run(dialog, photo_path):
    xdotool("windowactivate", "--sync", dialog.window)
    # A size of the user's own, kept as the normal size once the window is maximised.
    xdotool("windowsize", "--sync", dialog.window, 1180, 860)
    normal = wait_for(lambda: (lambda g: g if g[2:] == (1180, 860) else None)(geometry(dialog.window)),
                      "the window sized 1180 x 860")
    xdotool("key", "ctrl+o")
    wait_for(lambda: (xdotool("getactivewindow") or dialog.window) != dialog.window, "the file dialog")
    xdotool("type", "--delay", 10, photo_path)
    xdotool("key", "Return")
    wait_for(lambda: window_named(os.path.basename(photo_path)), "the photograph's name in the caption")
    xdotool("windowactivate", "--sync", dialog.window)
    photo = wait_for(lambda: dialog.photo_box(dialog.screen()), "the photograph on the screen")
    marks = wait_for(lambda: dialog.marks(dialog.screen(), photo), "the corner marks")

    # Crossed order: bottom right, top left, bottom left, top right.
    for index in (2, 0, 3, 1):
        xdotool("mousemove", "--sync", *marks[index])
        xdotool("click", 1)
    preview = wait_for(lambda: dialog.preview_box(dialog.screen(), photo), "the texture in the preview")
    screen = dialog.screen()
    screen.save("outline-and-preview")

    # Tab walks the controls; on an icon button a dotted frame shows where the focus is.
    xdotool("mousemove", "--sync", 5, 5)
    whole = geometry(dialog.window)
    frame = None
    before = settled(dialog, "the dialog at rest")
    for _ in range(30):
        xdotool("key", "Tab")
        # The key's effect: the screen changes (every stop shows its focus), then rests.
        try:
            wait_for(lambda: dialog.screen().data != before.data, "the focus moving", 10)
        except TimeoutError:
            pass
        after = settled(dialog, "the focus drawn")
        frame = focus_frame(before, after, whole)
        if frame:
            break
        before = after
    if check(frame is not None, "Tab brings a focus frame onto an icon button"):
        fx, fy, fw, fh = frame
        after.save("focus-frame", (whole[0], fy - 70, 640, fh + 110))

    # A corner held and dragged: the preview follows before the release.
    preview_rect = (preview[0] - 10, preview[1] - 10, preview[2] + 20, preview[3] + 20)
    shown = dialog.screen().crop(preview_rect)
    tr = marks[1]
    xdotool("mousemove", "--sync", *tr)
    xdotool("mousedown", 1)
    for step in range(1, 9):
        xdotool("mousemove", "--sync", tr[0] - 6 * step, tr[1] + 4 * step)
    try:
        wait_for_change(dialog, preview_rect, shown, "the preview while the corner is held")
        followed = True
    except TimeoutError:
        followed = False
    check(followed, "the preview follows a held corner before the release")
    screen = dialog.screen()
    screen.save("live-drag", (photo[0] - 20, min(photo[1], preview[1]) - 20,
                              preview[0] + preview[2] - photo[0] + 40,
                              max(photo[3], preview[3]) + 40))
    # Back where it was, then let go.
    for step in range(7, -1, -1):
        xdotool("mousemove", "--sync", tr[0] - 6 * step, tr[1] + 4 * step)
    xdotool("mouseup", 1)

    # The wheel zooms in about the pointer; a right-button drag then pans. The source view
    # lies left of the preview.
    source = (whole[0], whole[1], preview[0] - 8 - whole[0], whole[3])
    mid, mid_box = wait_for(lambda: dialog.magenta(dialog.screen(), source), "the middle square")
    xdotool("mousemove", "--sync", *mid)
    # Menus and other popups are windows of their own, straight on the screen's root.
    windows = len((xdotool("search", "--maxdepth", 1, "--onlyvisible", "--pid", process.pid, ".*") or "").split())
    for _ in range(12):
        seen = dialog.screen().crop(photo)
        xdotool("click", 4)
        wait_for_change(dialog, photo, seen, "the view after a wheel notch")
        found = wait_for(lambda: dialog.magenta(dialog.screen(), source), "the middle square after zooming")
        if found[1][2] >= 15 * 3:
            break
    # Zoomed in far enough that the view scrolls both ways: one notch more with the pointer
    # on the square keeps the square under the pointer.
    mid, mid_box = found
    check(mid_box[2] >= 45, "zoomed in three times or more (the square is %r)" % (mid_box,))
    xdotool("mousemove", "--sync", *mid)
    seen = dialog.screen().crop(photo)
    xdotool("click", 4)
    wait_for_change(dialog, photo, seen, "the view after one more wheel notch")
    after, after_box = wait_for(lambda: dialog.magenta(dialog.screen(), source), "the middle square zoomed")
    check(after_box[2] > mid_box[2] and abs(after[0] - mid[0]) <= 2 and abs(after[1] - mid[1]) <= 2,
          "the wheel zooms about the pointer: the square at %r (%r), then %r (%r)"
          % (mid, mid_box, after, after_box))
    start = after
    xdotool("mousemove", "--sync", *start)
    xdotool("mousedown", 3)
    for step in range(1, 11):
        xdotool("mousemove", "--sync", start[0] - 8 * step, start[1] - 5 * step)
    xdotool("mouseup", 3)
    moved = wait_for(lambda: (lambda m: m if m and m[0] != start else None)(dialog.magenta(dialog.screen(), source)),
                     "the middle square after the right-button drag")[0]
    check(abs(moved[0] - (start[0] - 80)) <= 3 and abs(moved[1] - (start[1] - 50)) <= 3,
          "the right-button drag pans the view with the pointer: %r -> %r" % (start, moved))
    after_windows = len((xdotool("search", "--maxdepth", 1, "--onlyvisible", "--pid", process.pid, ".*") or "").split())
    check(after_windows == windows, "no menu opened over the view (%d windows, then %d)" % (windows, after_windows))

    # Maximised, then OK.
    xdotool("key", "super+m")
    wait_for(lambda: geometry(dialog.window)[2] >= 1590, "the window maximised")
    xdotool("key", "alt+o")
    return normal


def second_run(dialog, normal):
    xdotool("windowactivate", "--sync", dialog.window)
    check(geometry(dialog.window)[2] >= 1590, "the next run opens maximised: %r" % (geometry(dialog.window),))
    xdotool("key", "super+m")
    try:
        wait_for(lambda: geometry(dialog.window)[2:] == normal[2:], "the window restored", 20)
    except TimeoutError:
        pass
    restored = geometry(dialog.window)
    check(restored[2:] == normal[2:], "restored to its normal size %r, not %r" % (normal[2:], restored[2:]))
    photo = wait_for(lambda: dialog.photo_box(dialog.screen()), "the photograph on the screen")
    dialog.screen().save("restored")
    shown = dialog.screen().crop(photo)
    xdotool("key", "alt+Right")
    wait_for_change(dialog, photo, shown, "the outline after Alt+Right")
    shown = dialog.screen().crop(photo)
    xdotool("key", "alt+shift+Down")
    wait_for_change(dialog, photo, shown, "the outline after Alt+Shift+Down")
    xdotool("key", "alt+o")


def main():
    global process
    photo_path = os.path.join(folder, "wall photo.bmp")
    write_bmp(photo_path, PHOTO_SIZE[0], PHOTO_SIZE[1], photo_pixel)
    kept = os.path.join(folder, "kept")
    process = subprocess.Popen([orv, "dialog", "--runs", "2", "--json", "--keep", kept],
                               stdout=subprocess.PIPE, text=True)
    lines = []
    try:
        window = wait_for(lambda: window_named("^Orv Morvandel$"), "the dialog")
        normal = first_run(Dialog(window), photo_path)
        if not select.select([process.stdout], [], [], TIMEOUT)[0]:
            raise TimeoutError("waited %d s for the first run's line" % TIMEOUT)
        lines.append(process.stdout.readline())
        window = wait_for(lambda: window_named("Orv Morvandel"), "the dialog's second run")
        second_run(Dialog(window), normal)
    except Exception as error:  # the failure is reported below, the dialog closed
        check(False, "the user's part: %r" % error)
        Screen((0, 0, 1600, 1200)).save("at-the-failure")
        for _ in range(3):
            xdotool("key", "Escape")
    try:
        out, _ = process.communicate(timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        out, _ = process.communicate()
    lines += out.splitlines()
    runs = [json.loads(line) for line in lines if line.strip()]
    if check(len(runs) == 2 and all(r.get("accepted") for r in runs), "two accepted runs: %r" % runs):
        corners = []
        for r in runs:
            # The module's file is a JPEG without an extension; orv reads by the extension.
            jpeg, bmp = r["kept"] + ".jpg", r["kept"] + ".bmp"
            os.rename(r["kept"], jpeg)
            subprocess.run([orv, "convert", jpeg, bmp], check=True)
            width, height, pixel = read_bmp(bmp)
            corners.append([pixel(0, 0), pixel(width - 1, 0), pixel(width - 1, height - 1), pixel(0, height - 1)])
        print("texture corners, first run: %r, second run: %r" % tuple(corners), flush=True)
        moved = []
        for i in range(4):
            (r0, g0, _), (r1, g1, _) = corners[0][i], corners[1][i]
            if abs(r1 - r0) > 8 or abs(g1 - g0) > 8:
                moved.append((i, r1 - r0, g1 - g0))
        check(len(moved) == 1 and abs(moved[0][1] - RED_STEP) <= 8 and abs(moved[0][2] - 10 * GREEN_STEP) <= 12,
              "one corner moved one pixel right and ten down (red +%d, green +%d): %r"
              % (RED_STEP, 10 * GREEN_STEP, moved))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
