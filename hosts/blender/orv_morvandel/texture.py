"""Puts a texture the dialog made on one face of a mesh in Edit Mode: keeps the file, makes
the material, changes the model as chosen and lays the UVs."""
import os
import shutil

import bpy

from . import face_frame

# The model-change choices the module reports.
NO_CHANGE, CHANGE_WIDTH, CHANGE_HEIGHT = 0, 1, 2


def world_points(obj, face):
    matrix = obj.matrix_world
    return [matrix @ vert.co for vert in face.verts]


def keep_image(path):
    """The texture as an image that no longer needs the module's temporary file: copied into
    textures/ beside the saved .blend, else packed into the .blend."""
    if bpy.data.is_saved:
        folder = bpy.path.abspath("//textures")
        os.makedirs(folder, exist_ok=True)
        stem, extension = os.path.splitext(os.path.basename(path))
        kept = os.path.join(folder, stem + extension)
        number = 1
        while os.path.exists(kept):
            kept = os.path.join(folder, "%s.%03d%s" % (stem, number, extension))
            number += 1
        shutil.copyfile(path, kept)
        image = bpy.data.images.load(kept)
        image.filepath = bpy.path.relpath(kept)
        return image
    image = bpy.data.images.load(path)
    image.pack()
    return image


def make_material(image):
    material = bpy.data.materials.new("Photo Texture")
    material.use_nodes = True
    nodes = material.node_tree.nodes
    shader = next(node for node in nodes if node.type == "BSDF_PRINCIPLED")
    texture = nodes.new("ShaderNodeTexImage")
    texture.image = image
    texture.location = (shader.location.x - 320, shader.location.y)
    material.node_tree.links.new(texture.outputs["Color"], shader.inputs["Base Color"])
    return material


def change_model(obj, face, frame, ratio, choice):
    """Scales the face about its centre along its horizontal (CHANGE_WIDTH) or up
    (CHANGE_HEIGHT) axis, so that its width over height becomes ratio."""
    if choice == CHANGE_WIDTH:
        axis, factor = frame.right, ratio * frame.height / frame.width
    elif choice == CHANGE_HEIGHT:
        axis, factor = frame.up, frame.width / (ratio * frame.height)
    else:
        return
    matrix = obj.matrix_world
    inverse = matrix.inverted()
    centre = frame.centre()
    for vert in face.verts:
        point = matrix @ vert.co
        point = point + axis * ((factor - 1) * (point - centre).dot(axis))
        vert.co = inverse @ point


def lay_uvs(bm, obj, face, frame):
    layer = bm.loops.layers.uv.verify()
    matrix = obj.matrix_world
    for loop in face.loops:
        loop[layer].uv = frame.uv(matrix @ loop.vert.co)


def apply(obj, bm, face, frame, path, size, choice):
    """Puts the texture file (width, height in size) on face, after the model change choice."""
    width, height = size
    if choice in (CHANGE_WIDTH, CHANGE_HEIGHT) and width > 0 and height > 0:
        change_model(obj, face, frame, width / height, choice)
        frame = face_frame.frame_of(world_points(obj, face)) or frame
    lay_uvs(bm, obj, face, frame)
    material = make_material(keep_image(path))
    if len(obj.data.materials) == 0:
        # The other faces keep what they had: no material, in a slot of their own.
        obj.data.materials.append(None)
    obj.data.materials.append(material)
    face.material_index = len(obj.data.materials) - 1
