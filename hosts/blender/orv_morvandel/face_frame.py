"""The frame of one face in world space: its normal, its up and horizontal axes, and its
extent along them, which the dialog takes as the face's width and height."""
import math

from mathutils import Vector, geometry

# Faces whose normal is this close to vertical (roofs, floors) take their longest edge as up.
_HORIZONTAL_LIMIT = math.cos(math.radians(1.0))


class FaceFrame:
    """normal, up and right are unit vectors (right = up x normal: the horizontal axis as seen
    from the front of the face, looking along -normal); the bounds are the face's corners
    measured along right and up."""

    def __init__(self, normal, up, points):
        self.normal = normal
        self.up = up
        self.right = up.cross(normal)
        across = [p.dot(self.right) for p in points]
        along = [p.dot(up) for p in points]
        self.right_min, self.right_max = min(across), max(across)
        self.up_min, self.up_max = min(along), max(along)
        self.depth = points[0].dot(normal)

    @property
    def width(self):
        return self.right_max - self.right_min

    @property
    def height(self):
        return self.up_max - self.up_min

    def centre(self):
        return (self.right * (self.right_min + self.right_max) / 2
                + self.up * (self.up_min + self.up_max) / 2
                + self.normal * self.depth)

    def uv(self, point):
        """Where a point of the face lies on the texture: (0, 0) at the bounding rectangle's
        bottom left, (1, 1) at its top right."""
        return ((point.dot(self.right) - self.right_min) / self.width,
                (point.dot(self.up) - self.up_min) / self.height)


def frame_of(points):
    """The frame of the face with these corners (world space, in order); None when the face
    has no area."""
    if len(points) < 3:
        return None
    normal = geometry.normal(points)
    if normal.length == 0:
        return None
    normal = normal.normalized()
    z = Vector((0.0, 0.0, 1.0))
    if abs(normal.dot(z)) >= _HORIZONTAL_LIMIT:
        edges = [(points[i], points[(i + 1) % len(points)]) for i in range(len(points))]
        start, end = max(edges, key=lambda edge: (edge[1] - edge[0]).length)
        up = end - start
    else:
        up = z
    up = up - normal * up.dot(normal)
    if up.length == 0:
        return None
    frame = FaceFrame(normal, up.normalized(), points)
    if frame.width <= 0 or frame.height <= 0:
        return None
    return frame


def size_integers(width, height):
    """Two positive 32-bit integers whose quotient is width / height to six significant
    digits: the larger side of the two gets the six digits, the other a power of ten."""
    ratio = width / height
    if ratio >= 1:
        digits = max(0, 5 - math.floor(math.log10(ratio)))
        scale = 10 ** digits
        return min(round(ratio * scale), 2 ** 31 - 1), scale
    digits = max(0, 5 - math.floor(math.log10(1 / ratio)))
    scale = 10 ** digits
    return scale, min(round(scale / ratio), 2 ** 31 - 1)
