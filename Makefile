# glut-alap: the two everyday commands.
#   make run    build and start the program (headless: save a screenshot)
#   make test   build and run every test on a private virtual X server
# and, besides them:
#   make check        the fast loop: the unit and native end-to-end tests only
#   make pictures     make the docs' pictures, frame listing and exercise results again
#   make exercise NAME=perspective   check an exercise you have written (docs/learn/exercises.md)
#   make step N=3     check your own program, written step by step (docs/learn/steps)
#   make grade CLASS=submissions.zip   judge a class's programs, each in a sandbox (docs/teaching.md)
#   make package      build a Debian package
#   make windows      cross-build the Windows program and its zip (MinGW-w64)
#   make bench        measure what a frame costs against a floor and glxgears
#   make bench-grade  measure make grade on a class of 30 whole programs (BUSY=2: on a busy machine)
# Missing Debian packages are installed when run as root; otherwise the
# exact apt-get command is printed. On macOS only `make run` (and build)
# apply; the rest need Linux and say so.

BUILD_DIR    ?= build
WINDOWS_DIR  ?= build-windows
SYSTEM       := $(shell uname -s)
# macOS has no nproc; sysctl says the same there.
JOBS         ?= $(shell nproc 2>/dev/null || sysctl -n hw.ncpu 2>/dev/null || echo 2)
# Warnings are errors in CI, so none can creep in unnoticed.
CMAKE_FLAGS  := -DCMAKE_BUILD_TYPE=Release $(if $(CI),-DGLUT_ALAP_WERROR=ON)

BUILD_PACKAGES    := cmake g++ make freeglut3-dev libgl-dev libgl1-mesa-dri
HEADLESS_PACKAGES := xvfb xdotool imagemagick
CHECK_PACKAGES    := $(BUILD_PACKAGES) libgtest-dev nlohmann-json3-dev libzip-dev pkg-config libx11-dev libxdamage-dev libxtst-dev xvfb
PICTURE_PACKAGES  := $(CHECK_PACKAGES) apitrace imagemagick binutils git chromium bubblewrap unzip
EXERCISE_PACKAGES := $(CHECK_PACKAGES) apitrace imagemagick
STEP_PACKAGES     := $(CHECK_PACKAGES) apitrace imagemagick openbox mutter xwayland dbus-daemon
GRADE_PACKAGES    := $(STEP_PACKAGES) bubblewrap unzip libzip-dev
TEST_PACKAGES     := $(BUILD_PACKAGES) libgtest-dev nlohmann-json3-dev libzip-dev pkg-config libx11-dev libxdamage-dev libxtst-dev xvfb xdotool imagemagick \
                     valgrind clang clang-tidy clang-format cppcheck binutils \
                     desktop-file-utils man-db file dpkg-dev lintian appstream \
                     openbox mutter xwayland dbus-daemon \
                     g++-mingw-w64-x86-64-win32 wine wine64 icoutils git apitrace chromium \
                     bubblewrap unzip zip
# What configuring and building every test needs (its tools are looked up
# then), and the tests that make test runs while the rest go in: make
# check's and the sanitized build's, and the static checks and the Clang build.
TEST_BUILD_PACKAGES := $(CHECK_PACKAGES) clang clang-tidy clang-format cppcheck binutils
PACKAGE_PACKAGES  := $(BUILD_PACKAGES) dpkg-dev
# freeglut3-dev names the freeglut version to build for Windows; dpkg-dev unpacks its source.
WINDOWS_PACKAGES  := cmake make freeglut3-dev dpkg-dev g++-mingw-w64-x86-64-win32
BENCH_PACKAGES    := $(BUILD_PACKAGES) pkg-config libx11-dev libxtst-dev libxdamage-dev xvfb mesa-utils gnuplot-nox

.PHONY: all build run check test pictures exercise step grade package windows bench bench-grade clean

all: build

# WITH_TESTS=all builds every test (make test), WITH_TESTS=quick only the
# unit and native end-to-end tests (make check); without it, the program
# alone and nothing else (make run), wherever GoogleTest is installed or
# not, and the TARGETS named besides.
build:
	@tools/ensure-packages.sh $(BUILD_PACKAGES)
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) \
	    $(if $(WITH_TESTS),-DGLUT_ALAP_TESTS=ON -DGLUT_ALAP_WINDOWS_DIR=$(abspath $(WINDOWS_DIR)) \
	        -DGLUT_ALAP_QUICK_TESTS=$(if $(filter quick,$(WITH_TESTS)),ON,OFF) \
	        $(if $(filter all,$(WITH_TESTS)),-DGLUT_ALAP_WINDOWS_TESTS=ON))
	cmake --build $(BUILD_DIR) -j $(JOBS) $(if $(WITH_TESTS),,--target glut-alap $(TARGETS))

# The window opens on the screen wherever there is a DISPLAY, and always on
# a Mac, where it goes through Cocoa (XQuartz may set a DISPLAY or not).
ON_SCREEN := $(or $(filter Darwin,$(SYSTEM)),$(DISPLAY))

run:
ifneq ($(ON_SCREEN),)
	@$(MAKE) --no-print-directory build
	$(BUILD_DIR)/glut-alap
else
	@echo "No DISPLAY: running on a virtual display and saving a screenshot instead."
	@tools/ensure-packages.sh $(HEADLESS_PACKAGES)
	@$(MAKE) --no-print-directory build
	tools/screenshot.sh $(BUILD_DIR)/glut-alap $(BUILD_DIR)/screenshot.png
endif

ifeq ($(SYSTEM),Darwin)
# Everything below needs Linux: an X server for the tests and pictures,
# Debian's tools for the package and the Windows build.
check test pictures exercise step grade package windows bench bench-grade:
	@echo "make $@ runs on Linux only (it needs an X server and Debian's packages)." >&2
	@echo "On macOS, 'make run' builds and starts the program." >&2
	@exit 1
else
# Programs under test keep their caches (Mesa's shaders) in the build folder.
# A TESTS pattern that selects no test is an error, not a quiet success.
# The tests run on several virtual X servers at once, each test that needs
# one on one of its own (tools/run-tests.sh), three tests a core: most of
# them wait on a program far more than they compute, and the builds inside
# tests run at the lowest priority (tests/CMakeLists.txt, glut_alap_test_needs).
TEST_JOBS  ?= $(shell echo $$(( $(JOBS) * 3 )))
RUN_TESTS  = XDG_CACHE_HOME=$(abspath $(BUILD_DIR))/cache tools/run-tests.sh $(BUILD_DIR) \
             --output-on-failure --no-tests=error -j $(TEST_JOBS)

# For a change to src/: the program and only the tests that run it here,
# with no sanitized, Clang, Windows, desktop or package builds. One test by
# name: make check TESTS='ViewTest.*Up'
check:
	@tools/ensure-packages.sh $(CHECK_PACKAGES)
	@$(MAKE) --no-print-directory build WITH_TESTS=quick
	$(RUN_TESTS) -L '^(unit|e2e)$$' $(if $(TESTS),-R '$(TESTS)')

# What the build and the first tests need is installed first; the rest of
# the packages (Wine, MinGW, the desktops, Chromium: most of the time of a
# first run) go in while it builds and those tests run. The tests that need
# them wait for them (packages.installed, tests/CMakeLists.txt), which the
# status file tells them about.
#
# The build folder is private to its owner (0700), as a clone in a home
# folder is on Debian: the tests that run programs in make grade's sandbox,
# which as root runs them as users of its own, then show on every run that
# it reaches what it is given through a folder those users cannot enter.
test:
	@mkdir -p $(BUILD_DIR) && chmod 700 $(BUILD_DIR)
	@tools/ensure-packages.sh $(TEST_BUILD_PACKAGES)
	@tools/ensure-packages.sh --log $(BUILD_DIR)/packages.log --status $(BUILD_DIR)/packages.status \
	    --while "$(MAKE) --no-print-directory build WITH_TESTS=all && $(RUN_TESTS) $(if $(TESTS),-R '$(TESTS)')" \
	    $(TEST_PACKAGES)

# Every picture of the docs and the README, the icon, the frame listing and
# the exercises' results, made again from the real program (a few minutes:
# each exercise is built and tested).
pictures:
	@tools/ensure-packages.sh $(PICTURE_PACKAGES)
	@$(MAKE) --no-print-directory build WITH_TESTS=quick
	cmake --build $(BUILD_DIR) -j $(JOBS) --target scene_pictures exercise_checks drive frame_listing grade
	tools/make-pictures.sh $(BUILD_DIR)

# When the packages a check needs cannot be installed, nothing of the
# learner's was looked at: the check's verdict, and its status, are
# "could not check".
could_not_check = { echo; echo "$(1): could not check: the packages its checks need are not installed (the reason is above)."; exit 2; }

# One exercise's check against the program as this tree builds it: only the
# program and the checks are built, so that a change the unit tests' fake
# does not know still gets checked. make exits 0 when the check says done,
# and otherwise 2, as for any command that fails; its last line names the
# check's own status: "Error 1" after not yet, "Error 2" after could not
# check. The check alone (build/tests/exercise_checks NAME) exits 0, 1 or 2.
exercise:
	@test -n "$(NAME)" || { echo "Say which exercise: make exercise NAME=<name> (docs/learn/exercises.md)" >&2; exit 2; }
	@tools/ensure-packages.sh $(EXERCISE_PACKAGES) || $(call could_not_check,exercise $(NAME))
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DGLUT_ALAP_TESTS=ON -DGLUT_ALAP_QUICK_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target glut-alap exercise_checks
	XDG_CACHE_HOME=$(abspath $(BUILD_DIR))/cache tools/with-xvfb.sh $(BUILD_DIR)/tests/exercise_checks $(NAME)

# A path the shell left starting with ~/ (zsh does after DIR= or CLASS=),
# taken as the home folder, as bash would have expanded it.
home = $(patsubst ~/%,$(HOME)/%,$(1))

# Your own program, written from an empty file (docs/learn/steps): built
# from every .cpp file in my-program/ (or DIR), and the checks of steps 1
# to N run on it. make stops with status 2 unless they say "done"; the
# checks themselves, build/teaching/step_checks, exit 0 done, 1 not yet,
# 2 could not check. JSON=file writes every check's verdict there, and
# SUMMARY=file adds a table of them in Markdown (a forge's job summary).
step:
	@test -n "$(N)" || { echo "Say which step: make step N=<1 to 9, or its name> (docs/learn/steps/README.md)" >&2; exit 2; }
	@tools/ensure-packages.sh $(STEP_PACKAGES) || $(call could_not_check,step $(N))
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DGLUT_ALAP_TESTS=ON -DGLUT_ALAP_QUICK_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target step_checks
	XDG_CACHE_HOME=$(abspath $(BUILD_DIR))/cache tools/with-xvfb.sh $(BUILD_DIR)/teaching/step_checks $(N) \
	    $(if $(DIR),--dir $(abspath $(call home,$(DIR)))) $(if $(JSON),--json $(abspath $(call home,$(JSON)))) \
	    $(if $(SUMMARY),--summary $(abspath $(call home,$(SUMMARY))))

# A class's programs, as Moodle's "Download all submissions" gives them (a
# folder or its zip), each checked as make step N=9 checks one, but in a
# sandbox, JOBS at once; report.html, grades.csv, results.json and
# feedback.zip (each student's page, for Moodle) in OUT (build/grade/<class>
# unless said), and with WORKSHEET, Moodle's grading worksheet filled
# (grading-worksheet.csv; SCALE: the grade of each step, 0 to 9). The grader
# exits 0 when every student got a verdict, 1 when some could not be
# checked, and 2 when the class or worksheet cannot be read or no sandbox
# can be made; make then stops with its own status 2, its last line naming
# the grader's. A name of a file is quoted as the shell needs, whatever it holds.
quoted = '$(subst ','\'',$(1))'
grade:
	@test -n "$(CLASS)" || { echo "Say which class: make grade CLASS=<folder or zip> [OUT=<folder>] [JOBS=<n>]" \
	    "[WORKSHEET=<Moodle's grading worksheet>] [SCALE=<ten grades>] (docs/teaching.md)" >&2; exit 2; }
	@tools/ensure-packages.sh $(GRADE_PACKAGES) || { echo "make grade: the packages it needs are not installed (the reason is above)." >&2; exit 2; }
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DGLUT_ALAP_TESTS=ON -DGLUT_ALAP_QUICK_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target grade
	XDG_CACHE_HOME=$(abspath $(BUILD_DIR))/cache $(BUILD_DIR)/teaching/grade $(call quoted,$(call home,$(CLASS))) \
	    $(if $(OUT),--out $(call quoted,$(call home,$(OUT)))) --jobs $(JOBS) \
	    $(if $(WORKSHEET),--worksheet $(call quoted,$(call home,$(WORKSHEET)))) $(if $(SCALE),--scale $(call quoted,$(SCALE)))

# A Debian package in $(BUILD_DIR)/package/.
package:
	@tools/ensure-packages.sh $(PACKAGE_PACKAGES)
	@$(MAKE) --no-print-directory build
	cd $(BUILD_DIR) && cpack

# The Windows program, cross-built: $(WINDOWS_DIR)/glut-alap.exe and a zip.
windows:
	@tools/ensure-packages.sh $(WINDOWS_PACKAGES)
	tools/build-windows.sh $(WINDOWS_DIR) $(if $(CI),-DGLUT_ALAP_WERROR=ON)

# Three interleaved runs of every case (frames 3 s, latency 100 presses,
# left alone 10 s): about five minutes.
bench:
	@tools/ensure-packages.sh $(BENCH_PACKAGES)
	@$(MAKE) --no-print-directory build TARGETS="bench bench-floor bench-frame-probe"
	XDG_CACHE_HOME=$(abspath $(BUILD_DIR))/cache tools/bench.sh $(BUILD_DIR)

# make grade on a class of 30 whole programs (STUDENTS), graded and graded
# again, and the sandbox's cost for each start of a program (about ten
# minutes); BUSY=2 RUNS=3 grades it three times while two busy loops keep
# the processors busy, and counts the wrong verdicts.
bench-grade:
	@tools/ensure-packages.sh $(GRADE_PACKAGES) git
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) -DGLUT_ALAP_TESTS=ON -DGLUT_ALAP_QUICK_TESTS=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target grade
	XDG_CACHE_HOME=$(abspath $(BUILD_DIR))/cache tools/bench-grade.sh $(BUILD_DIR) $(or $(STUDENTS),30) $(JOBS) \
	    $(or $(BUSY),0) $(or $(RUNS),1)
endif

clean:
	rm -rf $(BUILD_DIR) $(WINDOWS_DIR)
