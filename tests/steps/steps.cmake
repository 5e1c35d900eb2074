# The nine steps in which a learner writes the program from an empty file
# (docs/learn/steps): glut-alap's own frame, to hold the learner's picture
# against; the end-to-end checks that no other test makes; and step_checks,
# which `make step N=<k>` runs: it builds the learner's program and runs
# the checks of steps 1 to k on it, the program's own end-to-end tests
# wherever one applies.
add_executable(glut_alap_frame ${CMAKE_CURRENT_LIST_DIR}/glut_alap_frame.cpp)
target_link_libraries(glut_alap_frame PRIVATE glut_alap_core OpenGL::GL GLUT::GLUT)
target_link_options(glut_alap_frame PRIVATE "LINKER:--wrap=glutSwapBuffers")
glut_alap_glut_headers(glut_alap_frame)
glut_alap_warnings(glut_alap_frame)

glut_alap_e2e_tests(step_tests ${CMAKE_CURRENT_LIST_DIR}/step_e2e_test.cpp)
target_compile_definitions(step_tests PRIVATE GLUT_ALAP_FRAME="$<TARGET_FILE:glut_alap_frame>")
add_dependencies(step_tests glut_alap_frame)

add_executable(step_checks ${CMAKE_CURRENT_LIST_DIR}/step_checks.cpp)
target_link_libraries(step_checks PRIVATE glut_alap_test_support)
# The learner's program is compiled and linked as glut-alap is: C++17, GL,
# GLUT and the maths library.
target_compile_definitions(step_checks PRIVATE
  STEP_TESTS="$<TARGET_FILE:step_tests>" E2E_TESTS="$<TARGET_FILE:e2e_tests>"
  PACE_TESTS="$<TARGET_FILE:pace_tests>" DESKTOP_TESTS="$<TARGET_FILE:desktop_tests>"
  STEP_COMPILER="${CMAKE_CXX_COMPILER}" STEP_LIBRARIES="-lglut -lGL"
  STEP_DEFAULT_DIR="${PROJECT_SOURCE_DIR}/my-program" STEP_WORK_DIR="${CMAKE_CURRENT_BINARY_DIR}/steps/program")
add_dependencies(step_checks step_tests e2e_tests pace_tests desktop_tests)
glut_alap_warnings(step_checks)
