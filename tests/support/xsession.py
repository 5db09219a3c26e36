"""What the tests that work a real X display share: xdotool, waiting on a condition, finding
windows and where their client areas lie, and the point-in-quadrangle rule their pictures
are drawn with."""
import subprocess
import time

TIMEOUT = 90  # seconds for any one thing to appear on a loaded machine


def inside(quad, x, y):
    sign = 0
    for i in range(4):
        (ax, ay), (bx, by) = quad[i], quad[(i + 1) % 4]
        cross = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        if cross != 0:
            if sign == 0:
                sign = 1 if cross > 0 else -1
            elif (cross > 0) != (sign > 0):
                return False
    return True


def xdotool(*arguments):
    done = subprocess.run(["xdotool"] + [str(a) for a in arguments], capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else None


def wait_for(condition, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = condition()
        if found:
            return found
        time.sleep(0.05)
    raise TimeoutError("waited %d s for %s" % (timeout, what))


def window_named(pattern):
    found = xdotool("search", "--onlyvisible", "--name", pattern)
    return found.split()[0] if found else None


def geometry(window):
    """Where the window's client area lies on the screen (xdotool's position counts the
    window manager's frame twice)."""
    done = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True)
    values = {}
    for line in done.stdout.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))
