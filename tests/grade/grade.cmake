# make grade: a class's programs judged by the steps' checks, each in the
# sandbox (docs/teaching.md). The sandbox, the JSON both step_checks and
# grade write, and grade itself; their tests are added in the test build.
add_executable(sandbox ${CMAKE_CURRENT_LIST_DIR}/sandbox.cpp)
glut_alap_test_code(sandbox)

add_library(glut_alap_json STATIC ${CMAKE_CURRENT_LIST_DIR}/json.cpp)
target_include_directories(glut_alap_json PUBLIC ${CMAKE_CURRENT_LIST_DIR})
glut_alap_test_code(glut_alap_json)

# Reading a class and writing its report: grade's, and tested on their own.
add_library(glut_alap_grade_parts STATIC ${CMAKE_CURRENT_LIST_DIR}/class.cpp ${CMAKE_CURRENT_LIST_DIR}/report.cpp)
target_include_directories(glut_alap_grade_parts PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(glut_alap_grade_parts PUBLIC glut_alap_test_support glut_alap_json)
glut_alap_test_code(glut_alap_grade_parts)

add_executable(grade ${CMAKE_CURRENT_LIST_DIR}/grade.cpp)
target_link_libraries(grade PRIVATE glut_alap_grade_parts)
# A change to any of these checks a class's every program again.
set(_checks $<TARGET_FILE:step_checks> $<TARGET_FILE:step_tests> $<TARGET_FILE:e2e_tests>
  $<TARGET_FILE:pace_tests> $<TARGET_FILE:desktop_tests> $<TARGET_FILE:glut_alap_frame> $<TARGET_FILE:sandbox>)
target_compile_definitions(grade PRIVATE STEP_CHECKS="$<TARGET_FILE:step_checks>" SANDBOX="$<TARGET_FILE:sandbox>"
  WITH_XVFB="${PROJECT_SOURCE_DIR}/tools/with-xvfb.sh"
  GRADE_CHECK_PROGRAMS="$<JOIN:${_checks},|>" GRADE_DEFAULT_OUT="${PROJECT_BINARY_DIR}/grade")
add_dependencies(grade step_checks sandbox)
glut_alap_test_code(grade)

if(GLUT_ALAP_QUICK_TESTS)
  return()
endif()

# --- the tests: the sandbox against hostile programs, and a class graded ----
# The hostile programs (tests/grade/hostile) reach for stand-ins of the
# teacher's files, the repository and the class, which the tests make in
# grade-test/ in the build; targets.h, made here, names them.
set(GRADE_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/grade-test)
set(GRADE_TEST_PORT 47113)
set(GRADE_TEST_LINGER 7011)
configure_file(${CMAKE_CURRENT_LIST_DIR}/hostile/targets.h.in ${GRADE_TEST_DIR}/targets.h @ONLY)
set(_hostile reads writes network kills lingers snoops forks hogs floods fills)
foreach(act IN LISTS _hostile)
  add_executable(hostile_${act} ${CMAKE_CURRENT_LIST_DIR}/hostile/${act}.cpp)
  target_include_directories(hostile_${act} PRIVATE ${GRADE_TEST_DIR})
  target_link_libraries(hostile_${act} PRIVATE OpenGL::GL GLUT::GLUT)
  glut_alap_glut_headers(hostile_${act})
  target_compile_options(hostile_${act} PRIVATE -O0)
endforeach()

add_executable(grade_tests ${CMAKE_CURRENT_LIST_DIR}/grade_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sandbox_test.cpp)
target_link_libraries(grade_tests PRIVATE glut_alap_grade_parts GTest::gtest_main)
target_include_directories(grade_tests PRIVATE ${GRADE_TEST_DIR})
target_compile_definitions(grade_tests PRIVATE SANDBOX="$<TARGET_FILE:sandbox>" GRADE="$<TARGET_FILE:grade>"
  HOSTILE_DIR="${CMAKE_CURRENT_BINARY_DIR}" GRADE_TEST_DIR="${GRADE_TEST_DIR}"
  GRADE_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}" STEP_SOLUTIONS="${CMAKE_CURRENT_BINARY_DIR}/steps/solutions")
list(TRANSFORM _hostile PREPEND hostile_)
add_dependencies(grade_tests grade sandbox ${_hostile})
glut_alap_test_code(grade_tests)

# They share the stand-ins, each making them afresh, and take turns on them.
# The class is graded once, for all of GradeTest's tests: one test to ctest.
set(_grade_needs LABEL grade LOCK x_display PROPERTIES RESOURCE_LOCK grade_stand_ins)
glut_alap_discover(grade_tests ${_grade_needs} TEST_FILTER "-GradeTest.*")
add_test(NAME grade.class COMMAND grade_tests --gtest_filter=GradeTest.*)
glut_alap_test_properties(grade.class LABEL grade LOCK x_display PROPERTIES RESOURCE_LOCK grade_stand_ins
  FIXTURES_REQUIRED steps_solutions TIMEOUT 600 COST 450)
