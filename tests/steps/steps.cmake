# The nine steps in which a learner writes the program from an empty file
# (docs/learn/steps): glut-alap's own frame, to hold the learner's picture
# against, and the end-to-end checks that no other test makes (step_tests),
# which judge a learner's program beside the other end-to-end tests when
# `make step N=<k>` runs step_checks (teaching/steps) on it; and the steps'
# solutions held to the checks.
add_executable(glut_alap_frame ${CMAKE_CURRENT_LIST_DIR}/glut_alap_frame.cpp)
target_link_libraries(glut_alap_frame PRIVATE glut_alap_core OpenGL::GL GLUT::GLUT)
target_link_options(glut_alap_frame PRIVATE "LINKER:--wrap=glutSwapBuffers")
glut_alap_glut_headers(glut_alap_frame)
glut_alap_test_code(glut_alap_frame)

glut_alap_e2e_tests(step_tests ${CMAKE_CURRENT_LIST_DIR}/step_e2e_test.cpp)
target_compile_definitions(step_tests PRIVATE GLUT_ALAP_FRAME="$<TARGET_FILE:glut_alap_frame>")
add_dependencies(step_tests glut_alap_frame)

# make test holds the steps' solutions true: the empty starting folder says
# "not yet" to step 1, and the program after each step k (made from the
# patches by solutions.sh) passes step k and says "not yet" to step k + 1.
# Step 9's program is glut-alap's own src/, file for file (solutions.sh
# compares them), which the end-to-end tests and the steps' own tests
# (step_tests) already run.
function(glut_alap_steps_solutions)
  set(_out ${CMAKE_CURRENT_BINARY_DIR}/steps/solutions)
  set(_work ${CMAKE_CURRENT_BINARY_DIR}/steps/programs)
  # Step 8's program, which meets step 9's desktops, works in a folder as
  # deep as a clone in a teacher's folders may lie (160 characters and
  # more), where no socket fits (107 bytes at most): the desktops must make
  # theirs elsewhere.
  set(_deep ${_work}/8)
  string(LENGTH "${_deep}" _depth)
  while(_depth LESS 160)
    string(REPLACE "/steps/programs/" "/steps/programs/deep/" _deep "${_deep}")
    string(LENGTH "${_deep}" _depth)
  endwhile()
  add_test(NAME steps.solutions COMMAND ${GLUT_ALAP_GIVING_WAY} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/solutions.sh ${PROJECT_SOURCE_DIR} ${_out})
  set_tests_properties(steps.solutions PROPERTIES FIXTURES_SETUP steps_solutions LABELS steps)
  set(_names window band rotor proportions text animation view-keys speed-keys key-report)
  set(_more ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/cache" PROPERTIES FIXTURES_REQUIRED steps_solutions TIMEOUT 300)
  add_test(NAME steps.start.not-yet-1
    COMMAND step_checks 1 --dir ${_out}/0 --work ${_work}/0 --only --expect not-yet)
  glut_alap_test_properties(steps.start.not-yet-1 LABEL steps LOCK x_display ${_more})
  foreach(step RANGE 1 8)
    math(EXPR _next "${step} + 1")
    list(GET _names ${step} _next_name)
    math(EXPR _index "${step} - 1")
    list(GET _names ${_index} _name)
    set(_here ${_work}/${step})
    if(step EQUAL 8)
      set(_here ${_deep})
    endif()
    add_test(NAME steps.${step}-${_name}.done
      COMMAND step_checks ${step} --dir ${_out}/${step} --work ${_here} --only --expect done)
    add_test(NAME steps.${step}-${_name}.not-yet-${_next}
      COMMAND step_checks ${_next} --dir ${_out}/${step} --work ${_here} --only --expect not-yet
              --json ${_here}/not-yet-${_next}.json)
    # Steps 6 and 8 count frames against time, as the pace tests do.
    set(_quiet)
    if(step EQUAL 6 OR step EQUAL 8)
      set(_quiet QUIET)
    endif()
    glut_alap_test_properties(steps.${step}-${_name}.done LABEL steps LOCK x_display ${_quiet} ${_more})
    set(_quiet)
    if(_next EQUAL 6 OR _next EQUAL 8)
      set(_quiet QUIET)
    endif()
    glut_alap_test_properties(steps.${step}-${_name}.not-yet-${_next} LABEL steps LOCK x_display ${_quiet}
      ${_more})
    # One build of each program: the second test reuses the first's. The
    # one that counts no frames builds it, so that the one that does holds
    # the machine's quiet turn only while it counts, not while it compiles.
    if(step EQUAL 6 OR step EQUAL 8)
      set_tests_properties(steps.${step}-${_name}.done PROPERTIES DEPENDS steps.${step}-${_name}.not-yet-${_next})
    else()
      set_tests_properties(steps.${step}-${_name}.not-yet-${_next} PROPERTIES DEPENDS steps.${step}-${_name}.done)
    endif()
  endforeach()
  # What step 2's program gets from step 3's checks is held to a golden
  # file of the results format (tests/teaching/results_test.cpp).
  set_tests_properties(steps.2-band.not-yet-3 PROPERTIES FIXTURES_SETUP golden_step_run)
endfunction()
