# Plays macOS for CMake on this Linux machine: CMake takes its Apple branch
# (APPLE is set, frameworks are searched), the host's Clang compiles, and
# GL and GLUT are the stand-in frameworks beside this file. Nothing can be
# linked (there is no Mach-O linker here), so CMake's own compiler checks
# build static libraries instead of programs.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# What CMake reads off a Mac compiler's output; here it would read ELF.
set(CMAKE_EXECUTABLE_FORMAT MACHO CACHE INTERNAL "Executable file format")
# No SDK to look for with xcrun, and only the stand-ins as frameworks.
set(CMAKE_OSX_SYSROOT "/")
set(CMAKE_FRAMEWORK_PATH ${CMAKE_CURRENT_LIST_DIR}/Frameworks)
# A Mac's compiler searches the SDK's frameworks by itself; this one is told.
set(CMAKE_CXX_FLAGS_INIT "-F${CMAKE_CURRENT_LIST_DIR}/Frameworks")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
