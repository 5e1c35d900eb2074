# The tests of the teaching tools (teaching/): the results format against
# its golden files, the parts of step_checks and grade alone, the sandbox
# against hostile programs, and a class graded as Moodle gives it.
# (They are the only code under tests/ that uses teaching/'s own.)
if(GLUT_ALAP_QUICK_TESTS)
  return()
endif()

# The hostile programs (tests/teaching/hostile) reach for stand-ins of the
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

# The results step_checks writes for one solution of the steps, which
# results_test.cpp holds to its golden file (steps.cmake runs it so).
set(GOLDEN_STEP_RUN ${CMAKE_CURRENT_BINARY_DIR}/steps/programs/2/not-yet-3.json)

find_package(nlohmann_json 3.9 REQUIRED)
add_executable(grade_tests ${CMAKE_CURRENT_LIST_DIR}/grade_test.cpp ${CMAKE_CURRENT_LIST_DIR}/sandbox_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/results_test.cpp ${CMAKE_CURRENT_LIST_DIR}/worksheet_test.cpp)
target_link_libraries(grade_tests PRIVATE glut_alap_grade_parts glut_alap_step_parts nlohmann_json::nlohmann_json
  GTest::gtest_main)
target_include_directories(grade_tests PRIVATE ${GRADE_TEST_DIR} ${PROJECT_SOURCE_DIR}/teaching/sandbox)
target_compile_definitions(grade_tests PRIVATE SANDBOX="$<TARGET_FILE:sandbox>" GRADE="$<TARGET_FILE:grade>"
  HOSTILE_DIR="${CMAKE_CURRENT_BINARY_DIR}" GRADE_TEST_DIR="${GRADE_TEST_DIR}"
  GRADE_SOURCE_DIR="${CMAKE_CURRENT_LIST_DIR}" STEP_SOLUTIONS="${CMAKE_CURRENT_BINARY_DIR}/steps/solutions"
  GOLDEN_DIR="${CMAKE_CURRENT_LIST_DIR}/golden" GOLDEN_STEP_RUN="${GOLDEN_STEP_RUN}"
  BUILD_DIR="${PROJECT_BINARY_DIR}" SOURCE_DIR="${PROJECT_SOURCE_DIR}" STEP_CHECKS="$<TARGET_FILE:step_checks>")
list(TRANSFORM _hostile PREPEND hostile_)
add_dependencies(grade_tests grade sandbox ${_hostile})
glut_alap_test_code(grade_tests)

# They share the stand-ins, each making them afresh, and take turns on them.
# The class is graded once, for all of GradeTest's tests: one test to ctest.
# The step's golden file waits for the run of step_checks it is compared with.
set(_grade_needs LABEL grade LOCK x_display PROPERTIES RESOURCE_LOCK grade_stand_ins)
glut_alap_discover(grade_tests ${_grade_needs} TEST_FILTER "-GradeTest.*:GoldenStep.*")
add_test(NAME grade.class COMMAND grade_tests --gtest_filter=GradeTest.*)
glut_alap_test_properties(grade.class LABEL grade LOCK x_display PROPERTIES RESOURCE_LOCK grade_stand_ins
  FIXTURES_REQUIRED steps_solutions TIMEOUT 600 COST 450)
add_test(NAME grade.golden-step COMMAND grade_tests --gtest_filter=GoldenStep.*)
glut_alap_test_properties(grade.golden-step LABEL grade PROPERTIES FIXTURES_REQUIRED golden_step_run)
