# Checks every source file under SOURCE (the src/ folder) against the layers: a folder includes
# the project's headers only from itself and the folders below it, Qt only where the window
# side lives, and each outside library only in the folder that wraps it. Before that, a small
# tree of known offences must be caught, so that a checker that has stopped working cannot pass.
#   cmake -DSOURCE=<src> -DSCRATCH=<empty folder> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)

# The folders each folder may include from, besides itself.
set(below_files "")
set(below_platform "")
set(below_platform/qt platform)
set(below_image files platform)
set(below_imageio image files platform)
set(below_geometry image files platform)
set(below_ui geometry imageio image files platform)
set(below_ui/qt ui platform/qt geometry imageio image files platform)
set(below_host ui/qt ui platform/qt geometry imageio image files platform host)
set(below_cli ui geometry imageio image files platform)
set(layers files platform platform/qt image imageio geometry ui ui/qt host cli)

# Where Qt and the outside libraries may be included.
set(qt_folders platform/qt ui/qt host)
set(library_patterns "^(jpeglib|jerror|png|tiffio|tiff|libheif/|webp/)" "^opencv2/" "^nlohmann/")
set(library_folders imageio geometry cli)

# The layer of a path relative to the source root: its first folder, or the first two for
# the Qt sides; subfolders (platform/posix, ui/qt/resources) belong to their parent.
function(layer_of relative out)
  if(relative MATCHES "^(platform/qt|ui/qt)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  elseif(relative MATCHES "^([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The offences of the tree under root, one "file: include" line each.
function(check_tree root out)
  set(offences "")
  file(GLOB_RECURSE sources RELATIVE ${root} ${root}/*.h ${root}/*.cpp ${root}/*.c)
  foreach(source ${sources})
    layer_of(${source} layer)
    if(NOT "${layer}" IN_LIST layers)
      list(APPEND offences "${source}: in no layer")
      continue()
    endif()
    file(STRINGS ${root}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" header "${line}")
      if(line MATCHES "\"" AND header MATCHES "/")
        # A project header: its layer must be this one or one below.
        layer_of(${header} target)
        if(NOT "${target}" STREQUAL "${layer}" AND NOT "${target}" IN_LIST below_${layer})
          list(APPEND offences "${source}: ${header}")
        endif()
      elseif(header MATCHES "^(Q[A-Za-z]*$|Qt[A-Za-z]*/)")
        if(NOT "${layer}" IN_LIST qt_folders)
          list(APPEND offences "${source}: ${header}")
        endif()
      else()
        foreach(i RANGE 2)
          list(GET library_patterns ${i} pattern)
          list(GET library_folders ${i} folder)
          if(header MATCHES "${pattern}" AND NOT "${layer}" STREQUAL "${folder}")
            list(APPEND offences "${source}: ${header}")
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
  set(${out} "${offences}" PARENT_SCOPE)
endfunction()

# The known offences: a rule reaching up into the dialog, Qt in the logic, a codec library
# outside imageio and OpenCV outside geometry. The allowed lines beside them must pass.
file(REMOVE_RECURSE ${SCRATCH})
file(WRITE ${SCRATCH}/geometry/Up.cpp "#include \"geometry/Quadrangle.h\"\n#include \"ui/CTextureDlg.h\"\n")
file(WRITE ${SCRATCH}/ui/Window.cpp "#include <vector>\n#include \"imageio/CImageFile.h\"\n#include <QWidget>\n")
file(WRITE ${SCRATCH}/image/Codec.cpp "  #  include <jpeglib.h>\n#include \"files/FilePath.h\"\n")
file(WRITE ${SCRATCH}/cli/Svd.cpp "#include <opencv2/core.hpp>\n#include <nlohmann/json.hpp>\n#include \"Local.h\"\n")
file(WRITE ${SCRATCH}/ui/qt/View.cpp "#include <QPainter>\n#include \"platform/qt/QtPrompts.h\"\n")
check_tree(${SCRATCH} caught)
file(REMOVE_RECURSE ${SCRATCH})
set(expected "cli/Svd.cpp: opencv2/core.hpp" "geometry/Up.cpp: ui/CTextureDlg.h"
             "image/Codec.cpp: jpeglib.h" "ui/Window.cpp: QWidget")
list(SORT caught)
if(NOT caught STREQUAL expected)
  message(FATAL_ERROR "the layer check caught [${caught}] of [${expected}]")
endif()

check_tree(${SOURCE} offences)
if(offences)
  list(JOIN offences "\n  " text)
  message(FATAL_ERROR "includes against the layers:\n  ${text}")
endif()
