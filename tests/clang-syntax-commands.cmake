# Writes to OUT, one a line, the compile command of every translation unit in a
# build's compile_commands.json whose object is not there yet, with
# -fsyntax-only added: the compiler's front end, which gives every warning,
# without the code generation that the check does not need.
# Each source is read once. The sanitized copies of the program and of the
# unit tests compile the same sources again, and in a unity build (tests/
# CMakeLists.txt) each target's sources come as one file that #includes
# them: such a file is left out when every source it includes is compiled
# already, or by another command of the list.
#   cmake -DBUILD_DIR=... -DOUT=... -P tests/clang-syntax-commands.cmake
cmake_policy(VERSION 3.16)
file(READ ${BUILD_DIR}/compile_commands.json _json)
string(JSON _count LENGTH "${_json}")
math(EXPR _last "${_count} - 1")

# The sources a command compiles: a unity file's #includes, or its own file.
function(sources_of file out)
  if(file MATCHES "/Unity/unity_[^/]*$")
    file(STRINGS ${file} _lines REGEX "^#include \"")
    list(TRANSFORM _lines REPLACE "^#include \"([^\"]*)\".*$" "\\1")
    set(${out} ${_lines} PARENT_SCOPE)
  else()
    set(${out} ${file} PARENT_SCOPE)
  endif()
endfunction()

# First what is read anyway: the sources of the objects already built
# (_built), and the plain files still to be read.
set(_built "")
set(_read "")
set(_unity "")
foreach(_i RANGE ${_last})
  string(JSON _file GET "${_json}" ${_i} file)
  string(JSON _directory GET "${_json}" ${_i} directory)
  string(JSON _command GET "${_json}" ${_i} command)
  string(REGEX MATCH " -o ([^ ]+)" _ "${_command}")
  sources_of(${_file} _sources)
  if(EXISTS ${_directory}/${CMAKE_MATCH_1})
    list(APPEND _built ${_sources})
  elseif(NOT _file MATCHES "/Unity/")
    list(APPEND _read ${_sources})
  else()
    list(APPEND _unity ${_i})
  endif()
endforeach()

list(APPEND _read ${_built})
set(_written "")
file(WRITE ${OUT} "")
foreach(_i RANGE ${_last})
  string(JSON _file GET "${_json}" ${_i} file)
  string(JSON _directory GET "${_json}" ${_i} directory)
  string(JSON _command GET "${_json}" ${_i} command)
  string(REGEX MATCH " -o ([^ ]+)" _ "${_command}")
  if(EXISTS ${_directory}/${CMAKE_MATCH_1} OR _file IN_LIST _built OR _file IN_LIST _written)
    continue()
  endif()
  if(_i IN_LIST _unity)
    sources_of(${_file} _sources)
    set(_unread ${_sources})
    list(REMOVE_ITEM _unread ${_read})
    if(NOT _unread)
      continue()
    endif()
    list(APPEND _read ${_sources})
  endif()
  list(APPEND _written ${_file})
  file(APPEND ${OUT} "cd ${_directory} && ${_command} -fsyntax-only\n")
endforeach()
