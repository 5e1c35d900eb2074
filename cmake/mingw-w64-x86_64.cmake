# Cross-compiling for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-win32):
#   cmake -S . -B build-windows --toolchain cmake/mingw-w64-x86_64.cmake \
#         -DCMAKE_PREFIX_PATH=/where/freeglut/for/windows/is/installed
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GLUT_ALAP_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GLUT_ALAP_MINGW_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${GLUT_ALAP_MINGW_TRIPLET}-g++)
set(CMAKE_RC_COMPILER ${GLUT_ALAP_MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross toolchain's own tree and from the
# prefixes named in CMAKE_PREFIX_PATH (listed as roots too, so that they are
# searched as they are instead of inside the toolchain's tree), never from
# the Linux system; programs that run during the build are the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${GLUT_ALAP_MINGW_TRIPLET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
