"""The module, loaded into Blender's own process with ctypes, and its entry points."""
import _ctypes
import ctypes
import os

try:
    from . import _locations
except ImportError:  # the sources used as they are, without a build
    _locations = None

MODULE_NAME = "liborvmorvandel.so"

# How a run ended, as the module's optional DLLGetRunOutcome says.
OUTCOME_CANCELLED, OUTCOME_NO_DISPLAY, OUTCOME_ALREADY_RUNNING, OUTCOME_FAILED = 2, 3, 4, 5


class ModuleError(Exception):
    """The module could not be loaded; the message names the path tried."""


class Module:
    """One loaded module. run() returns True when the user accepted the dialog."""

    def __init__(self, path):
        self.path = path
        try:
            self._library = ctypes.CDLL(path)
        except OSError as error:
            raise ModuleError("The photo texture module could not be loaded from %s: %s"
                              % (path, error)) from None
        lib = self._library
        try:
            lib.DLLInitialization.argtypes = [ctypes.c_int32, ctypes.c_int32]
            lib.DLLInitialization.restype = ctypes.c_int32
            lib.DLLGetTextureFileName.restype = ctypes.c_char_p
            lib.DLLGetTextureWidth.restype = ctypes.c_int32
            lib.DLLGetTextureHeight.restype = ctypes.c_int32
            lib.DLLIsChangeModel.restype = ctypes.c_int32
        except AttributeError as error:
            raise ModuleError("%s is not the photo texture module: %s" % (path, error)) from None
        self._outcome = getattr(lib, "DLLGetRunOutcome", None)
        if self._outcome is not None:
            self._outcome.restype = ctypes.c_int32
        self._set_host_name = getattr(lib, "DLLSetHostName", None)
        if self._set_host_name is not None:
            self._set_host_name.argtypes = [ctypes.c_char_p]
            self._set_host_name.restype = None

    def set_host_name(self, name):
        if self._set_host_name is not None:
            self._set_host_name(name.encode("utf-8"))

    def run(self, face_width, face_height):
        return self._library.DLLInitialization(face_width, face_height) == 1

    def outcome(self):
        """How the last run ended (OUTCOME_...), where the module tells; else None."""
        return self._outcome() if self._outcome is not None else None

    def texture_file(self):
        name = self._library.DLLGetTextureFileName()
        return os.fsdecode(name) if name else ""

    def texture_size(self):
        return self._library.DLLGetTextureWidth(), self._library.DLLGetTextureHeight()

    def model_change(self):
        return self._library.DLLIsChangeModel()

    def unload(self):
        """Unloads the module, which deletes its temporary texture files."""
        if self._library is not None:
            _ctypes.dlclose(self._library._handle)
            self._library = None


def candidate_paths(preferred):
    """Where to look, in order: the path the preferences give (alone, when given); else the
    module installed beside this add-on, then at the install prefix, then in the build tree."""
    if preferred:
        return [preferred]
    here = os.path.dirname(os.path.abspath(__file__))
    paths = []
    if _locations is not None:
        paths.append(os.path.normpath(os.path.join(here, _locations.INSTALLED_MODULE)))
        paths.append(_locations.INSTALL_PREFIX_MODULE)
        paths.append(_locations.BUILD_MODULE)
    return paths or [os.path.join(here, MODULE_NAME)]


_loaded = None


def loaded():
    return _loaded


def load(preferred):
    """The module, loaded once; raises ModuleError naming the path tried."""
    global _loaded
    if _loaded is not None:
        return _loaded
    paths = candidate_paths(preferred)
    found = next((p for p in paths if os.path.isfile(p)), None)
    if found is None:
        raise ModuleError("The photo texture module was not found at %s" % " or ".join(paths))
    _loaded = Module(found)
    _loaded.set_host_name("Blender")
    return _loaded


def use(module):
    """Makes module (anything with Module's operations) the one the operator calls."""
    global _loaded
    _loaded = module


def unload():
    global _loaded
    if _loaded is not None:
        _loaded.unload()
        _loaded = None
