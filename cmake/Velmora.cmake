# Helpers shared by every folder's CMakeLists.txt.

# vy_library(<target> [DEPS <targets>...] [EXCLUDE <files>...])
# One static library per layout folder, built from the .cpp files of that folder
# (not its sub-folders). New files are picked up at the next build.
function(vy_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE;EXTRA" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  list(APPEND srcs ${ARG_EXTRA})
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# Tests the whole-binary runs leave out under ThreadSanitizer, as the tsan
# test preset does: the crash reports of real faults (the tool's own signal
# handling gets in their way) and the client start-ups of PrStartup, which
# run as tests of their own.
set(VY_WHOLE_EXCLUDE "")
if(VY_TSAN)
  set(VY_WHOLE_EXCLUDE CrashReport.AccessViolation* CrashReport.RegisterMemory* CrashReport.StackOverflow* PrStartup.*)
endif()

# A case named CTEST_<name> runs only in the CTest entries the folder's
# CMakeLists.txt adds for it (selected by a --gtest_filter), which set up what
# it needs: the reference pictures a painter made, the model that reads what
# it writes, a display, a process of its own. Test discovery and the
# whole-binary runs leave these cases out. (gtest's DISABLED_ stays for
# cases that no entry runs, such as the seed writers of the fuzz targets.)
set(VY_CTEST_ONLY_CASES "*.CTEST_*")

# vy_test(<target> [DEPS <targets>...] [WHOLE_EXCLUDE <gtest patterns>...] [ENVIRONMENT <VAR=value>...])
# One GoogleTest executable per test folder, from all .cpp files of that folder.
# CTest runs each of its tests in a process of its own, and the whole binary
# once more as one process (test Whole.<target>): a test must not lean on a
# fresh process nor on state an earlier test left behind. WHOLE_EXCLUDE leaves
# out of that run the tests that need a process to themselves by design.
# ENVIRONMENT applies to every test of the binary, the whole run included.
# WHOLE_COST is the whole run's scheduling cost (see vy_test_whole).
# Neither runs the CTEST_ cases.
function(vy_test target)
  cmake_parse_arguments(ARG "" "WHOLE_COST" "DEPS;WHOLE_EXCLUDE;ENVIRONMENT" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_compile_definitions(${target} PRIVATE VY_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(ARG_ENVIRONMENT)
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 TEST_FILTER -${VY_CTEST_ONLY_CASES}
                         PROPERTIES TIMEOUT 300 ENVIRONMENT "${ARG_ENVIRONMENT}")
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 120 TEST_FILTER -${VY_CTEST_ONLY_CASES}
                         PROPERTIES TIMEOUT 300)
  endif()
  set(exclude ${VY_CTEST_ONLY_CASES} ${ARG_WHOLE_EXCLUDE} ${VY_WHOLE_EXCLUDE})
  list(JOIN exclude ":" patterns)
  set(whole_args ARGS --gtest_filter=-${patterns})
  if(ARG_WHOLE_COST)
    list(APPEND whole_args COST ${ARG_WHOLE_COST})
  endif()
  if(ARG_ENVIRONMENT)
    vy_test_whole(${target} Whole.${target} ${whole_args} ENVIRONMENT ${ARG_ENVIRONMENT})
  else()
    vy_test_whole(${target} Whole.${target} ${whole_args})
  endif()
endfunction()

# vy_test_whole(<target> <test name> [ARGS <arguments>...] [ENVIRONMENT <VAR=value>...]
#               [FIXTURES <fixtures>...] [COST <seconds>])
# Runs a test binary as one process: all of its tests, or those the
# arguments select (a --gtest_filter, which may take in CTEST_ cases).
# COST (default 30) is about how many seconds the run takes under the
# sanitizers: CTest starts the costliest tests first, and a clean build tree
# has no timings of its own, so without it the longest runs, defined last,
# would start last and leave the other cores idle at the end.
function(vy_test_whole target name)
  cmake_parse_arguments(ARG "" "COST" "ARGS;ENVIRONMENT;FIXTURES" ${ARGN})
  if(NOT ARG_COST)
    set(ARG_COST 30)
  endif()
  add_test(NAME ${name} COMMAND $<TARGET_FILE:${target}> ${ARG_ARGS})
  set_tests_properties(${name} PROPERTIES TIMEOUT 1500 LABELS whole COST ${ARG_COST})
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
endfunction()

# vy_tool_ref(<variable> <name>)
# The reference painter, model or comparer <name> of the tests of this
# folder: Tools/Refs mirrors Tests/, and a script that tests of several
# folders use sits in their lowest common folder, so the script is looked
# for in the mirror of this folder and then in each folder above it, up to
# Tools/Refs itself. A name found nowhere stops the configuration.
function(vy_tool_ref variable name)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/Tests ${CMAKE_CURRENT_SOURCE_DIR})
  if(rel MATCHES "^\\.\\.")
    message(FATAL_ERROR "vy_tool_ref(${name}) is for the folders below Tests/")
  endif()
  set(dir ${CMAKE_SOURCE_DIR}/Tools/Refs/${rel})
  while(NOT EXISTS ${dir}/${name})
    if(dir MATCHES "/Tools/Refs/?$")
      message(FATAL_ERROR "No ${name} in Tools/Refs/${rel} or a folder above it")
    endif()
    get_filename_component(dir ${dir} DIRECTORY)
  endwhile()
  set(${variable} ${dir}/${name} PARENT_SCOPE)
endfunction()

# vy_picture_test(<target> <test name> PAINTER <tool> VARIABLE <variable> CASES <suite> [WHOLE <test name>])
# A picture test on the headless device: the painter <tool> (found by
# vy_tool_ref), run by the system's Python (for numpy), paints the references
# into a folder of the build tree (test <test name>.reference), and the
# binary's CTEST_ cases of <suite> compare against them, the folder named by <variable>. The OpenGL driver
# keeps thread-local storage the leak checker cannot walk, so these runs
# leave it out of its roots. With WHOLE every case of <suite> runs once more
# in one process, twice over: what one picture leaves behind must not change
# the next. Without the system's Python there is no picture test.
function(vy_picture_test target name)
  cmake_parse_arguments(ARG "" "PAINTER;VARIABLE;CASES;WHOLE" "" ${ARGN})
  find_program(VY_PICTURE_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
  if(NOT VY_PICTURE_PYTHON)
    return()
  endif()
  vy_tool_ref(painter ${ARG_PAINTER})
  set(refs ${CMAKE_CURRENT_BINARY_DIR}/${ARG_PAINTER})
  set(lsan "LSAN_OPTIONS=use_tls=0:suppressions=${CMAKE_SOURCE_DIR}/Tests/Engine/Dx/lsan-scene.supp")
  add_test(NAME ${name}.reference COMMAND ${VY_PICTURE_PYTHON} ${painter} ${refs})
  set_tests_properties(${name}.reference PROPERTIES FIXTURES_SETUP ${name})
  add_test(NAME ${name} COMMAND $<TARGET_FILE:${target}> "--gtest_filter=${ARG_CASES}.CTEST_*")
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${name} TIMEOUT 300
                       ENVIRONMENT "${ARG_VARIABLE}=${refs};${lsan}")
  if(ARG_WHOLE)
    vy_test_whole(${target} ${ARG_WHOLE}
      ARGS "--gtest_filter=${ARG_CASES}.*" --gtest_repeat=2
      ENVIRONMENT "${ARG_VARIABLE}=${refs}" "${lsan}"
      FIXTURES ${name})
  endif()
endfunction()

# vy_bench(<target> [DEPS <targets>...])
# A benchmark executable, also run once briefly as the test Bench.<target>
# in the optimized builds: its exit status is checked as a test's (a failed
# check at shutdown, a crash), its timings are not. Under the sanitizers the
# benchmarks are only built: their fixed iteration counts would take many
# minutes there.
function(vy_bench target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
  if(VY_TESTS AND NOT VY_SANITIZE AND NOT VY_TSAN)
    add_test(NAME Bench.${target} COMMAND ${target} --benchmark_min_time=0.001)
    set_tests_properties(Bench.${target} PROPERTIES TIMEOUT 600)
  endif()
endfunction()

find_package(Threads REQUIRED)

# vy_fuzz(<name> SOURCES <files>... [DEPS <targets>...])
# A fuzz target: the sources define LLVMFuzzerTestOneInput. With VY_FUZZ (the
# "fuzz" preset, clang) it becomes the libFuzzer executable Fuzz_<name>; in
# every other build it becomes the replay driver FuzzReplay_<name>, which
# feeds each file of Tests/Fuzz/<name>/corpus/ through the target once and is
# registered as a test, so the committed seeds run with the normal suite.
function(vy_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(corpus ${CMAKE_SOURCE_DIR}/Tests/Fuzz/${name}/corpus)
  if(VY_FUZZ)
    add_executable(Fuzz_${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/Tests/Fuzz/FuzzSignals.cpp)
    target_compile_options(Fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(Fuzz_${name} PRIVATE -fsanitize=fuzzer)
    set(exe Fuzz_${name})
  else()
    add_executable(FuzzReplay_${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/Tests/Fuzz/FuzzReplay.cpp)
    set(exe FuzzReplay_${name})
    if(VY_TESTS)
      add_test(NAME Fuzz.${name}.corpus COMMAND FuzzReplay_${name} ${corpus})
      set_tests_properties(Fuzz.${name}.corpus PROPERTIES TIMEOUT 300)
    endif()
  endif()
  target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${exe} PRIVATE ${ARG_DEPS} Threads::Threads)
  target_compile_definitions(${exe} PRIVATE VY_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()
