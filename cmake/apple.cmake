# macOS: what the build needs there and nowhere else.
#
# The program uses the GLUT that comes with the system, the GLUT.framework
# beside OpenGL.framework: it draws through Cocoa, needs nothing installed
# and gives the native window. (Homebrew's freeglut is an X11 build: it
# needs XQuartz running and gives an X11 window instead. It is not used.)

# Frameworks only: a libglut from Homebrew or MacPorts is never picked up.
set(_saved_find_framework ${CMAKE_FIND_FRAMEWORK})
set(CMAKE_FIND_FRAMEWORK ONLY)
find_library(GLUT_ALAP_GLUT_FRAMEWORK GLUT DOC "The system's GLUT.framework")
set(CMAKE_FIND_FRAMEWORK ${_saved_find_framework})
if(NOT GLUT_ALAP_GLUT_FRAMEWORK)
  message(FATAL_ERROR "The system's GLUT.framework was not found. It comes with the "
    "Xcode command line tools: xcode-select --install")
endif()

# The framework's header is <GLUT/glut.h>; the program includes <GL/glut.h>,
# as everywhere else. A one-line header in the build folder joins the two,
# so no source file needs to know which system it is built for.
set(_include ${PROJECT_BINARY_DIR}/apple-include)
file(WRITE ${_include}/GL/glut.h
  "// Made by cmake/apple.cmake: on macOS GLUT's header lives in its framework.\n"
  "#pragma once\n#include <GLUT/glut.h>\n")

# Apple marks OpenGL and GLUT deprecated (since macOS 10.14); they still
# work, and without this every call would warn.
add_library(GLUT::GLUT INTERFACE IMPORTED)
set_target_properties(GLUT::GLUT PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${_include}
  INTERFACE_COMPILE_DEFINITIONS GL_SILENCE_DEPRECATION
  INTERFACE_LINK_LIBRARIES ${GLUT_ALAP_GLUT_FRAMEWORK})

# Retina: an application linked against a current SDK gets a GL surface of
# twice the pixels of its window, while GLUT reports the window's size in
# points, so the picture would fill a quarter of the window and the text
# would be half as big. Saying in the program's Info.plist that it is not
# high-resolution capable makes the system draw it at one pixel a point and
# scale it up, as on any other screen. The Info.plist is put into the
# executable itself (the __TEXT,__info_plist section, which the system reads
# for a program outside an app bundle), so it still runs from Terminal,
# where its report lines appear.
set(GLUT_ALAP_INFO_PLIST ${PROJECT_BINARY_DIR}/Info.plist)
configure_file(${CMAKE_CURRENT_LIST_DIR}/Info.plist.in ${GLUT_ALAP_INFO_PLIST} @ONLY)
function(glut_alap_apple_executable target)
  target_link_options(${target} PRIVATE "LINKER:-sectcreate,__TEXT,__info_plist,${GLUT_ALAP_INFO_PLIST}")
endfunction()
