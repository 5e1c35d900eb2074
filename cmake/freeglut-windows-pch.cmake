# Given to freeglut's own CMake project by tools/build-windows.sh
# (CMAKE_PROJECT_INCLUDE): <windows.h> is precompiled once for the static
# library, instead of read again by each of its 39 sources. Reading it is
# most of what compiling a freeglut source takes (0.85 of a core-second
# from 1.1), so the library builds in half the time: 23 core-seconds
# instead of 44 on a two-core machine. What comes out is the same:
# freeglut 3.4's libglut.a built with and without it is the same file, byte
# for byte. Each freeglut source that uses Windows starts with
# <GL/freeglut.h>, which includes <windows.h> just as this header does
# (cmake/freeglut-windows-pch.h); the one source that does not, a parser of
# "WxH+X+Y" strings, has no name in common with it.
#
# The target is made further down freeglut's CMakeLists.txt than this file
# is read, so the header is given to it once that file has been read.
function(glut_alap_freeglut_pch header)
  if(TARGET freeglut_static)
    target_precompile_headers(freeglut_static PRIVATE ${header})
  endif()
endfunction()
cmake_language(EVAL CODE
  "cmake_language(DEFER CALL glut_alap_freeglut_pch [[${CMAKE_CURRENT_LIST_DIR}/freeglut-windows-pch.h]])")
