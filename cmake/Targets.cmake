# Shared compile settings and the helpers every module's CMakeLists.txt uses.
add_library(morvane_options INTERFACE)
target_compile_options(morvane_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
  -Wnon-virtual-dtor -Woverloaded-virtual -Wconversion -Wsign-conversion)
if(MORVANE_WERROR)
  target_compile_options(morvane_options INTERFACE -Werror)
endif()
target_compile_definitions(morvane_options INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
# The source folder's path only where it is read (the assets fallback, tests, tools), so objects
# of every other file do not depend on where the checkout lives and a compiler cache serves all
# checkouts alike.
add_library(morvane_source_dir INTERFACE)
target_compile_definitions(morvane_source_dir INTERFACE MORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
if(MORVANE_SANITIZE)
  target_compile_options(morvane_options INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(morvane_options INTERFACE -fsanitize=address,undefined)
endif()
if(MORVANE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "MORVANE_FUZZ needs clang (the fuzz preset chooses it)")
  endif()
  # Coverage for libFuzzer's guidance in every library a target links; the sanitizers catch
  # memory errors, leaks and undefined behaviour as crashes.
  target_compile_options(morvane_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(morvane_options INTERFACE -fsanitize=address,undefined)
endif()

# morvane_include_root(OUT): the include root of the module in the current folder. A module of
# a layer (engine/*, sdk/*, src/...) gets a root in the build tree that holds a link to its own
# folder alone, so #include "engine/core/SceneObject.h" finds only what the module links: an
# engine file that includes src/ or sdk/, or the toolkit reaching into the puzzle, fails to
# build. The executables' folders (app, tools, tests, bench) sit on top and see the whole tree.
function(morvane_include_root out)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT rel MATCHES "^(engine|sdk|src)/")
    set(${out} ${CMAKE_SOURCE_DIR} PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "/" "_" key "${rel}")
  set(root ${CMAKE_BINARY_DIR}/include_roots/${key})
  get_filename_component(link_parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  if(NOT IS_SYMLINK ${root}/${rel})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${rel} SYMBOLIC)
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# morvane_library(NAME SOURCES ... DEPS ...): a static library whose public headers keep their
# repository paths (#include "engine/core/SceneObject.h") under its module's include root; a
# module that includes another's headers names it in DEPS.
function(morvane_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  morvane_include_root(root)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC morvane_options ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# morvane_test(NAME SOURCES ... DEPS ... [LABEL unit|e2e|render] [TIMEOUT s]). Render tests run
# twice: on the default OpenGL 3.3 core context and, suffixed ".es3", on OpenGL ES 3.0.
function(morvane_test name)
  cmake_parse_arguments(ARG "" "LABEL;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE morvane_options morvane_source_dir ${ARG_DEPS} GTest::gtest
    GTest::gmock morvane_test_main)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${ARG_LABEL} TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABEL STREQUAL "render")
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST TEST_SUFFIX .es3
      PROPERTIES LABELS render TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT MORVANE_GL=es3)
  endif()
endfunction()

# morvane_bench(NAME SOURCES ... DEPS ...)
function(morvane_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE morvane_options ${ARG_DEPS} benchmark::benchmark
    benchmark::benchmark_main)
endfunction()
