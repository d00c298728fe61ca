# jux_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENV VAR=value ...] [NO_CAPTURE_SINK])
#
# Builds a GoogleTest binary with the project's test main (which refuses to run outside the
# registry sandbox), the Qt-free part of the test harness (tests/support) and, unless
# NO_CAPTURE_SINK is given, the capturing error sink. Registers it
# with CTest; every test gets a registry sandbox of its own below the build folder.
#
# jux_add_test_objects(<name> SOURCES ... [LIBS ...])
#
# Test code that several test binaries share, compiled once: an object library with the tests'
# compile options. A test takes it through LIBS; its objects are linked whole, so a static
# registration in it (a global test environment) takes effect.
set(JUX_SANDBOX_ROOT ${PROJECT_BINARY_DIR}/test-sandbox)

# The compile options of test code. Tests are most of the compile time: in the normal build they
# are compiled at -Og, where GoogleTest and GMock sources compile as fast as at -O0 (a third faster
# than at -O2) but the tests do not run several times slower, and with line tables only, enough
# for their backtraces. The product libraries keep their -O2 -g; the sanitizer build (Debug) keeps
# its full debug information.
add_library(jux_test_options INTERFACE)
target_compile_options(jux_test_options INTERFACE $<$<CONFIG:RelWithDebInfo>:-Og>
                                                  $<$<CONFIG:RelWithDebInfo>:-g1>)

# The source files of a test program are compiled as one unit (a unity build): each file spends
# most of its compile time on the same GoogleTest and Qt headers, so parsing them once per program
# instead of once per file saves two fifths of the tests' compile time. The files of a program keep
# their helpers apart (no two define the same name at file scope). Inside the unit the fixtures in
# anonymous namespaces are not in the main file any more, which GCC's -Wsubobject-linkage reports;
# for a test program that is no fault. JUX_UNITY_TESTS=OFF compiles file by file (quicker when
# editing one file of a large test program); scripts/check-standalone.sh, which CI runs, keeps each
# test source compiling on its own.
option(JUX_UNITY_TESTS "Compile each test program's files as one unit" ON)
function(jux_test_unity name)
  if(JUX_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
    endif()
  endif()
endfunction()

function(jux_add_test_objects name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC jux_options ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_link_libraries(${name} PRIVATE jux_test_options)
endfunction()

function(jux_add_gtest name)
  cmake_parse_arguments(ARG "NO_CAPTURE_SINK" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE jux_options jux_test_main jux_test_support ${ARG_LIBS}
                                        GTest::gtest GTest::gmock)
  if(NOT ARG_NO_CAPTURE_SINK)
    target_link_libraries(${name} PRIVATE jux_sink_capture)
  endif()
  target_link_libraries(${name} PRIVATE jux_test_options)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  jux_test_unity(${name})
  add_test(NAME ${name} COMMAND ${name})
  set(sandbox ${JUX_SANDBOX_ROOT}/${name})
  # Unset what the caller's shell may carry, then set the sandbox and the test's own variables.
  set(mods "JUX_ADMIN_HOST=unset:" "JUX_ADMIN_PORT=unset:" "JUX_REGISTRY_MACHINE_READONLY=unset:"
           "JUX_ADMIN_LOG_DIR=unset:"
           "JUX_REGISTRY_USER=set:${sandbox}/user.sqlite3"
           "JUX_REGISTRY_MACHINE=set:${sandbox}/machine.sqlite3"
           "JUX_TEST_SANDBOX=set:${sandbox}" "QT_QPA_PLATFORM=set:offscreen"
           "XDG_STATE_HOME=set:${sandbox}/state" "JUX_CRASH_NONINTERACTIVE=unset:")
  foreach(kv IN LISTS ARG_ENV)
    string(FIND "${kv}" "=" eq)
    string(SUBSTRING "${kv}" 0 ${eq} key)
    math(EXPR vstart "${eq} + 1")
    string(SUBSTRING "${kv}" ${vstart} -1 value)
    list(APPEND mods "${key}=set:${value}")
  endforeach()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT_MODIFICATION "${mods}"
    LABELS "${ARG_LABELS}"
    TIMEOUT 300)
endfunction()

# jux_add_test_variant(<test> <variant> [ENV VAR=value ...])
#
# Runs the binary of <test> once more as <test>_<variant>, with a registry sandbox of its own and
# the extra environment (e.g. QT_SCALE_FACTOR=1.25, or another offscreen screen set-up).
function(jux_add_test_variant test variant)
  cmake_parse_arguments(ARG "" "" "ENV" ${ARGN})
  get_test_property(${test} ENVIRONMENT_MODIFICATION env)
  get_test_property(${test} LABELS labels)
  string(REPLACE "/${test}" "/${test}_${variant}" env "${env}")
  foreach(kv IN LISTS ARG_ENV)
    string(FIND "${kv}" "=" eq)
    string(SUBSTRING "${kv}" 0 ${eq} key)
    math(EXPR vstart "${eq} + 1")
    string(SUBSTRING "${kv}" ${vstart} -1 value)
    list(APPEND env "${key}=set:${value}")
  endforeach()
  add_test(NAME ${test}_${variant} COMMAND ${test})
  set_tests_properties(${test}_${variant} PROPERTIES
    ENVIRONMENT_MODIFICATION "${env}"
    LABELS "${labels}"
    TIMEOUT 300)
endfunction()
