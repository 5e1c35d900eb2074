# Writes to OUT, one a line, the compile command of every translation unit in a
# build's compile_commands.json whose object is not there yet, with
# -fsyntax-only added: the compiler's front end, which gives every warning,
# without the code generation that the check does not need.
#   cmake -DBUILD_DIR=... -DOUT=... -P tests/clang-syntax-commands.cmake
cmake_policy(VERSION 3.16)
file(WRITE ${OUT} "")
file(READ ${BUILD_DIR}/compile_commands.json _json)
string(JSON _count LENGTH "${_json}")
math(EXPR _last "${_count} - 1")
set(_seen "")
foreach(_i RANGE ${_last})
  string(JSON _file GET "${_json}" ${_i} file)
  string(JSON _directory GET "${_json}" ${_i} directory)
  string(JSON _command GET "${_json}" ${_i} command)
  # The same source compiled twice (the sanitized copies) is read once.
  if(_file IN_LIST _seen)
    continue()
  endif()
  list(APPEND _seen ${_file})
  string(REGEX MATCH " -o ([^ ]+)" _ "${_command}")
  if(EXISTS ${_directory}/${CMAKE_MATCH_1})
    continue()
  endif()
  file(APPEND ${OUT} "cd ${_directory} && ${_command} -fsyntax-only\n")
endforeach()
