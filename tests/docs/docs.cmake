# What the docs are made from and kept true by. Made by `make pictures`
# (tools/make-pictures.sh): the frame listing, from the program's own code
# against the recording fake, and the pictures, from apitrace traces of the
# real program that `drive` plays keys to. Checked in `make test`: the
# listing is what the program does today, every link and anchor resolves,
# every quoted line of code is in the source as quoted, and every exercise
# patch still applies.

add_executable(drive ${CMAKE_CURRENT_LIST_DIR}/drive.cpp)
target_link_libraries(drive PRIVATE glut_alap_test_support)
glut_alap_test_code(drive)

# The program's library once more, without optimisation, so that each call
# in the frame listing keeps the line of code that made it.
add_library(glut_alap_core_listing STATIC ${GLUT_ALAP_CORE_SOURCES})
target_include_directories(glut_alap_core_listing PUBLIC ${PROJECT_SOURCE_DIR}/src)
glut_alap_glut_headers(glut_alap_core_listing)
target_compile_options(glut_alap_core_listing PRIVATE -O0 -g)

add_executable(frame_listing ${CMAKE_CURRENT_LIST_DIR}/frame_listing.cpp)
target_link_libraries(frame_listing PRIVATE glut_alap_core_listing glut_alap_fake_gl glut_alap_test_support
  ${CMAKE_DL_LIBS})
glut_alap_glut_headers(frame_listing)
glut_alap_test_code(frame_listing)

# Pictures of what the window never shows, drawn by the program's own
# projection and frame with the real GL; its calls pass through wrappers
# (the linker's --wrap) that note what a frame sends.
add_executable(scene_pictures ${CMAKE_CURRENT_LIST_DIR}/scene_pictures.cpp)
target_link_libraries(scene_pictures PRIVATE glut_alap_core OpenGL::GL GLUT::GLUT)
target_link_options(scene_pictures PRIVATE
  "LINKER:--wrap=glClear,--wrap=glBegin,--wrap=glEnd,--wrap=glVertex3f,--wrap=glRasterPos2f"
  "LINKER:--wrap=glutBitmapCharacter,--wrap=glutSolidCube,--wrap=glutSwapBuffers")
glut_alap_glut_headers(scene_pictures)
glut_alap_test_code(scene_pictures)
