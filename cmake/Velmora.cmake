# Shared build helpers.

include(${CMAKE_CURRENT_LIST_DIR}/PrecompiledHeaders.cmake)

set(VELMORA_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wno-missing-field-initializers -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wimplicit-fallthrough)

# Where installed modules live, relative to the prefix.
set(VELMORA_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/velmora)

# Adds every direct sub-folder of the current folder that has a CMakeLists.txt, in name order,
# so that a new component needs no edit of its parent's list.
macro(velmora_add_subdirectories)
  file(GLOB _velmora_children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _velmora_children)
  foreach(_velmora_child IN LISTS _velmora_children)
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_velmora_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_velmora_child}/CMakeLists.txt)
      add_subdirectory(${_velmora_child})
    endif()
  endforeach()
endmacro()

function(velmora_warnings target)
  target_compile_options(${target} PRIVATE ${VELMORA_WARNINGS})
endfunction()

# Test code (a tests folder or the test fixtures) runs fine unoptimised and compiles in well under
# half the time; libraries and modules of test code compile so too.
function(velmora_test_code_unoptimised target)
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "/(tests|testsupport)(/|$)")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# velmora_library(name SOURCES ... [DEPS ...]): a static library of plain C++ code.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} PUBLIC ${ARG_PUBLIC_DEPS})
  velmora_warnings(${name})
  velmora_test_code_unoptimised(${name})
  velmora_pch_register(code ${name})
endfunction()

# velmora_module(name SOURCES ... [DEPS ...]): a loadable plug-in module (name.so in build/lib).
# Only the four activation entry points are visible.
function(velmora_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
                        VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  # Every symbol a module uses must be resolved when it is linked. Not under clang's sanitizers:
  # their runtime lives in the program that loads the module.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize="))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  velmora_warnings(${name})
  velmora_test_code_unoptimised(${name})
  velmora_pch_register(code ${name})
endfunction()

# velmora_test(name SOURCES ... [DEPS ...] [LABELS ...] [DEFINES ...] [NEEDS targets...]): a
# GoogleTest executable. Tests labelled "unit" also run under the sanitizers; "integration" ones
# start real processes or peers; "concurrency" ones also run under ThreadSanitizer. NEEDS names
# programs or modules the test runs or loads.
function(velmora_test name)
  if(NOT VELMORA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS;DEFINES;NEEDS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # A test that must watch the service for minutes states its own limit (TIMEOUT, in seconds);
  # the others take the test preset's. Such a test starts among the first (COST), so that a
  # parallel run does not end waiting for it alone.
  set(timeout)
  if(ARG_TIMEOUT)
    set(timeout TIMEOUT ${ARG_TIMEOUT} COST ${ARG_TIMEOUT})
  endif()
  if(VELMORA_UNIT_TESTS_ONLY AND NOT "unit" IN_LIST ARG_LABELS)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_options(${name} PRIVATE -O0)  # test code, as velmora_test_code_unoptimised says
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main
                        Threads::Threads)
  velmora_warnings(${name})
  velmora_pch_register(test ${name})
  if(ARG_DEFINES)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  endif()
  if(ARG_NEEDS)
    add_dependencies(${name} ${ARG_NEEDS})
  endif()
  if("concurrency" IN_LIST ARG_LABELS)
    add_dependencies(concurrency_tests ${name} ${ARG_NEEDS})
  endif()
  # Discovered tests take one label: several are joined with "+", and ctest's label filters
  # (regular expressions) still select each of them.
  string(REPLACE ";" "+" labels "${ARG_LABELS}")
  if(VELMORA_UNIT_TESTS_ONLY)
    # Sanitizer builds run each test program once: a process per test case would spend most of
    # the run starting sanitizer runtimes.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${labels}"
                         ENVIRONMENT "VELMORA_BUILD_DIR=${CMAKE_BINARY_DIR}" ${timeout})
  else()
    gtest_discover_tests(${name} PROPERTIES LABELS "${labels}"
                         ENVIRONMENT "VELMORA_BUILD_DIR=${CMAKE_BINARY_DIR}" ${timeout}
                         DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# velmora_benchmark(name SOURCES ... [DEPS ...]): a Google Benchmark executable (not run by ctest).
function(velmora_benchmark name)
  if(NOT VELMORA_BENCHMARKS OR VELMORA_UNIT_TESTS_ONLY)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
  velmora_warnings(${name})
endfunction()

# velmora_fuzzer(name SOURCES ... [DEPS ...]): a libFuzzer target, built only with VELMORA_FUZZ.
function(velmora_fuzzer name)
  if(NOT VELMORA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  add_dependencies(fuzzers ${name})
endfunction()

# velmora_soname(<var> <library file>): the name the dynamic loader knows a library by (its
# DT_SONAME, "libssl.so.3"), for code that opens it at run time (platform/loader): the version
# the headers it was compiled against belong to.
function(velmora_soname out library)
  execute_process(COMMAND ${CMAKE_READELF} -d ${library} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  string(REGEX MATCH "Library soname: \\[([^]]+)\\]" found "${dynamic}")
  if(failed OR NOT found)
    message(FATAL_ERROR "cannot read the soname of ${library}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()
