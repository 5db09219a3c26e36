"""Photo Texture: turns a photograph of a facade into a texture for the selected face, with
the Orv Morvandel dialog."""
import os

import bmesh
import bpy

from . import face_frame, module, texture

bl_info = {
    "name": "Orv Morvandel Photo Texture",
    "description": "Texture the selected face from a photograph of a facade",
    "blender": (3, 4, 0),
    "version": (1, 0, 0),
    "location": "Edit Mode > Face menu, face context menu > Photo Texture…",
    "category": "Mesh",
}


# What the operator says when a run ended without a texture for a reason the user should know.
_NOT_ACCEPTED = {
    module.OUTCOME_NO_DISPLAY: "No display could be opened for the photo texture dialog",
    module.OUTCOME_ALREADY_RUNNING: "The photo texture dialog is open already",
    module.OUTCOME_FAILED: "The photo texture dialog failed; no texture was made",
}


def display_available():
    return any(os.environ.get(name) for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"))


class OrvMorvandelPreferences(bpy.types.AddonPreferences):
    bl_idname = __package__

    module_path: bpy.props.StringProperty(
        name="Module",
        description="The photo texture module (liborvmorvandel.so); empty: the installed one",
        subtype="FILE_PATH",
    )

    def draw(self, context):
        self.layout.prop(self, "module_path")


def preferred_module_path(context):
    addon = context.preferences.addons.get(__package__)
    path = addon.preferences.module_path if addon is not None else ""
    return bpy.path.abspath(path) if path else ""


class MESH_OT_orv_photo_texture(bpy.types.Operator):
    """Texture the selected face from a photograph of a facade"""

    bl_idname = "mesh.orv_photo_texture"
    bl_label = "Photo Texture…"
    bl_options = {"REGISTER", "UNDO"}

    @classmethod
    def poll(cls, context):
        return context.mode == "EDIT_MESH" and context.edit_object is not None

    def execute(self, context):
        obj = context.edit_object
        bm = bmesh.from_edit_mesh(obj.data)
        faces = [face for face in bm.faces if face.select]
        if len(faces) != 1:
            self.report({"ERROR"}, "Select one face")
            return {"CANCELLED"}
        face = faces[0]
        frame = face_frame.frame_of(texture.world_points(obj, face))
        if frame is None:
            self.report({"ERROR"}, "The selected face has no area")
            return {"CANCELLED"}
        if not display_available():
            self.report({"ERROR"}, "No display can be opened for the photo texture dialog "
                                   "(DISPLAY is not set)")
            return {"CANCELLED"}
        try:
            dialog = module.load(preferred_module_path(context))
        except module.ModuleError as error:
            self.report({"ERROR"}, str(error))
            return {"CANCELLED"}
        if not dialog.run(*face_frame.size_integers(frame.width, frame.height)):
            outcome = dialog.outcome() if hasattr(dialog, "outcome") else None
            if outcome in _NOT_ACCEPTED:
                self.report({"ERROR"}, _NOT_ACCEPTED[outcome])
            return {"CANCELLED"}
        path = dialog.texture_file()
        if not path or not os.path.isfile(path):
            self.report({"ERROR"}, "The dialog made no texture file")
            return {"CANCELLED"}
        texture.apply(obj, bm, face, frame, path, dialog.texture_size(), dialog.model_change())
        bmesh.update_edit_mesh(obj.data)
        return {"FINISHED"}


def draw_menu(self, context):
    self.layout.separator()
    self.layout.operator(MESH_OT_orv_photo_texture.bl_idname)


_classes = (OrvMorvandelPreferences, MESH_OT_orv_photo_texture)
_menus = (bpy.types.VIEW3D_MT_edit_mesh_faces, bpy.types.VIEW3D_MT_edit_mesh_context_menu)


def register():
    for cls in _classes:
        bpy.utils.register_class(cls)
    for menu in _menus:
        menu.append(draw_menu)


def unregister():
    for menu in _menus:
        menu.remove(draw_menu)
    for cls in reversed(_classes):
        bpy.utils.unregister_class(cls)
    module.unload()
