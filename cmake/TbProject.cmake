# Build helpers shared by every folder of the tree.

# Our own code builds with warnings as errors; system packages are included as SYSTEM.
set(TB_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
                -Woverloaded-virtual -Wformat=2 -Werror)

# lld links the test programs, sanitizer builds above all, in a fraction of the default
# linker's time.
find_program(TB_LLD ld.lld)
if(TB_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(TB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TB_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(TB_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every folder under software/ has Sources/, includes/ and tests/.
function(tb_warnings target)
  target_compile_options(${target} PRIVATE ${TB_WARNINGS})
endfunction()

# tb_library(<name> SHARED|STATIC|INTERFACE SOURCES ... [LIBS ...] [PRIVATE_LIBS ...])
# The folder's includes/ becomes the public include path.
function(tb_library name kind)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  if(kind STREQUAL "INTERFACE")
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/includes)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} ${kind} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/includes)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
  tb_warnings(${name})
endfunction()

# Paths into the build tree that a test program, fuzzer or gallery needs (programs it starts,
# plug-in roots, fixtures) are found at run time from the program's own place (TbBuildPath.h),
# not compiled in: compiled-in clone paths would make every fresh clone compile those files
# again instead of taking them from the compiler cache.
add_library(TbBuildPath INTERFACE)
target_include_directories(TbBuildPath INTERFACE ${CMAKE_CURRENT_LIST_DIR}/buildpath)

# tb_build_paths(<target> PRIVATE|PUBLIC <macro> <path> [<macro> <path> ...]): defines each
# <macro> as the run-time form of <path>, an absolute path in or beside the build folder
# (generator expressions such as $<TARGET_FILE:...> allowed), for code that includes
# TbBuildPath.h.
function(tb_build_paths target scope)
  set(definitions)
  set(pairs ${ARGN})
  while(pairs)
    list(POP_FRONT pairs macro path)
    list(APPEND definitions "${macro}=TbBuildPath(\"$<PATH:RELATIVE_PATH,${path},${CMAKE_BINARY_DIR}>\")")
  endwhile()
  target_compile_definitions(${target} ${scope} ${definitions})
  target_link_libraries(${target} ${scope} TbBuildPath)
endfunction()

# GCC 12 at -O2 reports bounds and overlap faults inside libstdc++'s vector insert that are
# not there (its known false positives); tests build byte vectors that way everywhere, and the
# sanitizer pass checks their real bounds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_library(TbTestWarnings INTERFACE)
  target_compile_options(TbTestWarnings INTERFACE -Wno-array-bounds -Wno-stringop-overflow
                         -Wno-stringop-overread -Wno-restrict)
endif()

# Test programs compile their files a few at a time as one: each file parses GoogleTest and the
# headers under test, and emits the same templates, once per batch instead of once per file.
option(TB_UNITY "Compile each test program's files in batches" ON)
set(TB_UNITY_BATCH 8 CACHE STRING "How many test files compile as one")
set(TB_UNITY_COMPILE ${CMAKE_CURRENT_LIST_DIR}/tb-unity-compile)

# Options for the test programs' own files only, after the build type's: the sanitizer passes
# compile them at -O0, as a test's own code only drives the libraries under test (which keep
# the pass's level) and compiles in little more than half the time unoptimised.
set(TB_TEST_FLAGS "" CACHE STRING "Compile options for the test programs' own files")

# tb_test(<name> SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
function(tb_test name)
  if(NOT TB_TESTS OR TB_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  tb_warnings(${name})
  if(TARGET TbTestWarnings)
    target_link_libraries(${name} PRIVATE TbTestWarnings)
  endif()
  # SERIAL: tests that stream at full rate over loopback run alone, so tests beside them on a
  # two-core machine cannot starve the receiver into losses its resends were not sized for.
  set(serial FALSE)
  if(ARG_SERIAL)
    set(serial TRUE)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                       PROPERTIES ENVIRONMENT "VEXLOR_TRACE=" RUN_SERIAL ${serial})
  # Position-independent like the Qt programs, so every test program can share one
  # precompiled header (a header precompiled for -fPIC is refused under -fPIE alone).
  target_compile_options(${name} PRIVATE -fPIC ${TB_TEST_FLAGS})
  set_property(GLOBAL APPEND PROPERTY TB_TEST_TARGETS ${name})
  if(TB_UNITY)
    # A batch whose files do not go together is compiled file by file (tb-unity-compile).
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TB_UNITY_BATCH}
                          RULE_LAUNCH_COMPILE ${TB_UNITY_COMPILE})
    # Merged, a test file is no longer the main file, and GCC would take its fixtures on
    # anonymous-namespace types for a header's fault.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# Precompiled headers: the standard headers for our libraries, and with them GoogleTest and
# GoogleMock (and Qt Widgets for the programs that see Qt) for the test programs, parsed once
# per configuration instead of once per file. Assigned once every folder is read, so a library
# or test program added anywhere gets its header without naming it here.
option(TB_PCH "Precompile the headers every library and test program includes" ON)
set(TB_PCH_STD <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstring>
    <deque> <functional> <map> <memory> <mutex> <optional> <set> <sstream> <string> <thread>
    <vector>)

# Sets <out> to TRUE when <target> or what it passes on to its users links Qt.
function(_tb_sees_qt target out)
  set(seen)
  set(todo ${target})
  set(first TRUE)
  while(NOT todo STREQUAL "")
    list(POP_FRONT todo item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt[0-9]*::")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(first)  # the program's own libraries, private ones included
      get_target_property(links ${item} LINK_LIBRARIES)
      set(first FALSE)
    endif()
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:...> passes on no headers; other expressions are read for their target.
      if(link MATCHES "^\\$<LINK_ONLY:")
        continue()
      endif()
      string(REGEX REPLACE "^\\$<[A-Z_]+:([A-Z_]+,)?([^>]+)>$" "\\2" link "${link}")
      list(APPEND todo ${link})
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# _tb_pch_holder(<name> HEADERS ... [LIBS ...]): a target that only holds a precompiled header,
# built with the flags of the targets that reuse it (position-independent, our warnings).
function(_tb_pch_holder name)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "// Holds the precompiled header ${name}.\n")
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -fPIC)
  tb_warnings(${name})
  _tb_pch_clang_flags(${name})
  foreach(header IN LISTS ARG_HEADERS)  # C++ only: a C file in a target gets none
    target_precompile_headers(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${header}>")
  endforeach()
endfunction()

# Clang stamps a precompiled header with its time, and ccache cannot reuse what is compiled
# against a stamped header.
function(_tb_pch_clang_flags target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

function(_tb_pch_reuse target holder)
  target_precompile_headers(${target} REUSE_FROM ${holder})
  _tb_pch_clang_flags(${target})
endfunction()

function(_tb_pch)
  if(NOT TB_PCH)
    return()
  endif()
  # Every library of the tree, whoever declares it; those with hidden symbols (the camera
  # plug-ins) share a header precompiled that way, as clang refuses one that differs.
  set(libraries)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(NOT dirs STREQUAL "")
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND dirs ${subdirs})
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
        list(APPEND libraries ${target})
      endif()
    endforeach()
  endwhile()
  foreach(library IN LISTS libraries)
    get_target_property(visibility ${library} CXX_VISIBILITY_PRESET)
    get_target_property(inlines ${library} VISIBILITY_INLINES_HIDDEN)
    set(holder TbLibraryPch)
    if(visibility STREQUAL "hidden" AND inlines)
      set(holder TbLibraryPchHidden)
    elseif(visibility OR inlines)
      continue()  # a mix no other library has: it parses its own headers
    endif()
    if(NOT TARGET ${holder})
      _tb_pch_holder(${holder} HEADERS ${TB_PCH_STD})
      if(holder STREQUAL "TbLibraryPchHidden")
        set_target_properties(${holder} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
      endif()
    endif()
    _tb_pch_reuse(${library} ${holder})
  endforeach()
  get_property(tests GLOBAL PROPERTY TB_TEST_TARGETS)
  if(NOT tests)
    return()
  endif()
  set(test_libs GTest::gmock GTest::gtest)
  set(test_headers <gtest/gtest.h> <gmock/gmock.h> ${TB_PCH_STD})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND test_libs TbTestWarnings)
  endif()
  _tb_pch_holder(TbTestPch HEADERS ${test_headers} LIBS ${test_libs})
  target_compile_options(TbTestPch PRIVATE ${TB_TEST_FLAGS})
  set(qt_tests)
  set(plain_tests)
  foreach(test IN LISTS tests)
    _tb_sees_qt(${test} qt)
    if(qt)
      list(APPEND qt_tests ${test})
    else()
      list(APPEND plain_tests ${test})
    endif()
  endforeach()
  if(qt_tests)
    find_package(Qt6 REQUIRED COMPONENTS Widgets)
    _tb_pch_holder(TbTestPchQt HEADERS ${test_headers} <QtWidgets/QtWidgets> LIBS ${test_libs} Qt6::Widgets)
    target_compile_options(TbTestPchQt PRIVATE ${TB_TEST_FLAGS})
  endif()
  foreach(test IN LISTS plain_tests)
    _tb_pch_reuse(${test} TbTestPch)
  endforeach()
  foreach(test IN LISTS qt_tests)
    _tb_pch_reuse(${test} TbTestPchQt)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tb_pch)

# tb_fuzzer(<name> SOURCES ... LIBS ...): a libFuzzer target, built only in the fuzz
# configuration. Fuzzers land in <build>/fuzzers/, where scripts/test finds and runs them.
function(tb_fuzzer name)
  if(NOT TB_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  tb_warnings(${name})
endfunction()

# tb_folder(<name> SHARED|STATIC [LIBS ...] [PRIVATE_LIBS ...] [TEST_LIBS ...])
# For folders that several issues grow side by side: every Sources/*.cpp joins library <name>
# and every tests/*.cpp joins one test executable <name>Tests, so adding a file edits no list.
function(tb_folder name kind)
  cmake_parse_arguments(ARG "SERIAL_TESTS" "" "LIBS;PRIVATE_LIBS;TEST_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Sources/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)  # a folder whose first sources have not landed yet
    set(kind INTERFACE)
  endif()
  tb_library(${name} ${kind} SOURCES ${sources} LIBS ${ARG_LIBS} PRIVATE_LIBS ${ARG_PRIVATE_LIBS})
  if(tests)
    if(ARG_SERIAL_TESTS)
      tb_test(${name}Tests SERIAL SOURCES ${tests} LIBS ${name} ${ARG_TEST_LIBS})
    else()
      tb_test(${name}Tests SOURCES ${tests} LIBS ${name} ${ARG_TEST_LIBS})
    endif()
  endif()
endfunction()

# tb_camera_plugin(<name> SOURCES ... [LIBS ...] [OUTPUT_DIRECTORY <dir>])
# A camera plug-in: a shared library that the camera registry loads at run time from a
# "Cameras" folder (by default <build>/Cameras). Its symbols are hidden but the ones it exports
# on purpose (TB_CAMERA_PLUGIN_EXPORT), so plug-ins never bind to one another's classes, and
# no symbol is made process-unique, so unloading really unloads.
function(tb_camera_plugin name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_OUTPUT_DIRECTORY)
    set(ARG_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/Cameras)
  endif()
  add_library(${name} SHARED ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE TbCamLib ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
  # Every symbol a plug-in needs must come from what it links; sanitizer runtimes of clang
  # live in the program, so those builds cannot check this.
  if(NOT TB_SANITIZE AND NOT TB_TSAN AND NOT TB_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  tb_warnings(${name})
endfunction()

# TbBoostSpirit: Boost.Spirit (header-only) for the plug-ins that parse look-up tables and
# other camera texts; link it like any library. cmake/checks/BoostSpirit.cpp builds a small X3
# parser with our warnings in every configuration, so the target is known to work.
find_package(Boost 1.74 REQUIRED)
add_library(TbBoostSpirit INTERFACE)
target_link_libraries(TbBoostSpirit INTERFACE Boost::headers)
add_library(TbBoostSpiritCheck OBJECT ${CMAKE_CURRENT_LIST_DIR}/checks/BoostSpirit.cpp)
target_link_libraries(TbBoostSpiritCheck PRIVATE TbBoostSpirit)
tb_warnings(TbBoostSpiritCheck)

# Link feature TB_KEEP: a shared library that a program needs without calling it by name (a
# driver that registers itself when loaded) stays on the link where the linker drops
# libraries it sees no use of.
set(CMAKE_LINK_LIBRARY_USING_TB_KEEP "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>" "LINKER:--pop-state")
set(CMAKE_LINK_LIBRARY_USING_TB_KEEP_SUPPORTED TRUE)
