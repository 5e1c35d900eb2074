# Windows: what the build needs there and nowhere else.

# freeglut's own CMake package (installed by its CMake build, by vcpkg and by
# MSYS2) says whether the library is a DLL or static, and what a static one
# needs: FREEGLUT_STATIC defined (else its header declares every function as
# imported from a DLL) and opengl32, winmm and gdi32 linked. GLUT::GLUT
# stands for whichever it is, so the rest of the build needs no second name.
find_package(FreeGLUT CONFIG QUIET)
if(FreeGLUT_FOUND)
  if(TARGET FreeGLUT::freeglut)
    set(_glut FreeGLUT::freeglut)
  else()
    set(_glut FreeGLUT::freeglut_static)
  endif()
  add_library(GLUT::GLUT INTERFACE IMPORTED)
  foreach(_property INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(_value ${_glut} ${_property})
    if(_value)
      set_target_properties(GLUT::GLUT PROPERTIES ${_property} "${_value}")
    endif()
  endforeach()
  set_target_properties(GLUT::GLUT PROPERTIES INTERFACE_LINK_LIBRARIES ${_glut})
endif()

# The link seam of the unit tests: the program's library, and whatever is
# linked with the recording fake instead of GL and freeglut, must call GL
# and GLUT as plain functions, which the fake can stand in for. Windows'
# headers declare them as imported from a DLL instead (called through the
# DLL's import table, which only the real DLL fills). These undo that:
# _GDI32_ for GL (as gdi32 itself builds), FREEGLUT_STATIC for freeglut,
# and no #pragma comment(lib) pulling the real libraries in behind the
# fake. The executable still links the real ones, whose import libraries
# answer plain calls too.
function(glut_alap_windows_seam target scope)
  target_compile_definitions(${target} ${scope} _GDI32_ FREEGLUT_STATIC FREEGLUT_LIB_PRAGMAS=0)
endfunction()

# The executable's resources: the icon freeglut gives the window, and the
# version information, from the project's version and the license's
# copyright line (cmake/glut-alap.rc.in).
enable_language(RC)
set(GLUT_ALAP_ICON ${PROJECT_SOURCE_DIR}/data/glut-alap.ico)
configure_file(${CMAKE_CURRENT_LIST_DIR}/glut-alap.rc.in ${PROJECT_BINARY_DIR}/glut-alap.rc @ONLY)

function(glut_alap_windows_executable target)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/glut-alap.rc)
  if(MINGW)
    # One self-contained console program: the C and C++ runtimes (and a
    # static freeglut) are linked in, so it needs only DLLs every Windows has.
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
