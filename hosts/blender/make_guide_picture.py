"""Makes the guide's picture of Blender with a textured face. Two runs of Blender:

  blender -b --factory-startup --python make_guide_picture.py -- build ADDON_DIR TEXTURE HOUSE.blend
  blender --factory-startup HOUSE.blend --python make_guide_picture.py -- shoot OUT.png

The first builds a house and puts TEXTURE (a texture the dialog or orv texture made) on its
front wall with the add-on's operator, changing the wall's width to the texture's ratio; the
second opens the house on a display, shows it textured and saves the window as OUT.png."""
import os
import sys

import bpy

arguments = sys.argv[sys.argv.index("--") + 1:]


class GivenTexture:
    """The module's part, played by a texture file made beforehand."""

    def __init__(self, path):
        image = bpy.data.images.load(path)
        self.path, self.size = path, tuple(image.size)
        bpy.data.images.remove(image)

    def set_host_name(self, name):
        pass

    def run(self, width, height):
        return True

    def texture_file(self):
        return self.path

    def texture_size(self):
        return self.size

    def model_change(self):
        return 1

    def unload(self):
        pass


def build(addon_dir, texture, blend):
    sys.path.insert(0, addon_dir)
    import orv_morvandel
    from orv_morvandel import module
    orv_morvandel.register()
    bpy.ops.wm.read_factory_settings(use_empty=False)
    bpy.data.objects.remove(bpy.data.objects["Cube"])
    bpy.ops.wm.save_as_mainfile(filepath=blend)
    bpy.ops.mesh.primitive_cube_add(size=1, location=(0, 0, 1.5))
    house = bpy.context.object
    house.name = "House"
    house.scale = (6, 5, 3)
    bpy.ops.object.transform_apply(scale=True)
    bpy.ops.object.mode_set(mode="EDIT")
    bpy.ops.mesh.select_mode(type="FACE")
    bpy.ops.mesh.select_all(action="DESELECT")
    bpy.ops.object.mode_set(mode="OBJECT")
    front = min(house.data.polygons, key=lambda p: p.center.y)
    front.select = True
    bpy.ops.object.mode_set(mode="EDIT")
    module.use(GivenTexture(texture))
    os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
    bpy.ops.mesh.orv_photo_texture("EXEC_DEFAULT", True)
    bpy.ops.object.mode_set(mode="OBJECT")
    bpy.ops.wm.save_mainfile()


def shoot(out):
    window = bpy.context.window_manager.windows[0]
    area = next(a for a in window.screen.areas if a.type == "VIEW_3D")
    space = area.spaces.active
    space.shading.type = "SOLID"
    space.shading.color_type = "TEXTURE"
    space.overlay.show_floor = True
    region = next(r for r in area.regions if r.type == "WINDOW")
    view = space.region_3d
    view.view_perspective = "PERSP"
    from mathutils import Euler, Vector
    view.view_rotation = Euler((1.25, 0, -0.55)).to_quaternion()
    view.view_location = Vector((0.3, 0, 1.5))
    view.view_distance = 15

    def save():
        with bpy.context.temp_override(window=window, area=area, region=region):
            bpy.ops.screen.screenshot(filepath=out)
        bpy.ops.wm.quit_blender()

    bpy.app.timers.register(save, first_interval=3)


if arguments[0] == "build":
    build(*arguments[1:4])
else:
    shoot(arguments[1])
