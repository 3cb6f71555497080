# Precompiled headers: most of the time a translation unit takes goes into reading the headers of
# the toolkit, the test framework and the standard library. Four sets are compiled once a build,
# each in a target of its own, and every target reuses the one that holds what it links:
#   the windows (Qt Widgets and the standard library) for the targets that link Qt Widgets,
#   the window tests (the same and GoogleTest) for the tests that link Qt Widgets,
#   the tests (GoogleTest and the standard library) for the other tests,
#   the logic (the standard library alone) for everything else.
# GCC 12 loses, with a precompiled header, the standard headers' exemption from its warnings about
# code inlined from them, and is known to give them falsely for std::string (-Warray-bounds,
# -Wstringop-overflow, -Wstringop-overread, -Wrestrict): with GCC they are off where a header is
# precompiled. Clang gives them not; the sanitizers of ./test's build find what they would.
# None holds a header of this project, so a layer still cannot reach what it does not link. A
# compiler uses a precompiled header only where the code generation options match, so every
# object is position-independent and the programs' objects are compiled as the libraries' are
# (-fPIC, linked as position-independent executables all the same). The fuzz targets, compiled
# with options of their own, keep to their own includes.
option(TOLLMARK_PCH "Precompile the toolkit's and the test framework's headers" ON)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_COMPILE_OPTIONS_PIE ${CMAKE_CXX_COMPILE_OPTIONS_PIC})

set(TOLLMARK_PCH_STANDARD
  <algorithm> <array> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem> <fstream>
  <functional> <map> <memory> <optional> <string> <string_view> <thread> <utility> <vector>)
set(TOLLMARK_PCH_QT
  <QApplication> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QObject> <QPainter> <QPointer>
  <QPushButton> <QString> <QTimer> <QWidget>)
set(TOLLMARK_PCH_TEST <gtest/gtest.h>)

# A target that compiles nothing but one set, for the others to reuse.
function(_tollmark_pch_host name)
  cmake_parse_arguments(H "" "" "HEADERS;LINKS" ${ARGN})
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "// Compiles the precompiled headers of ${name}; nothing more.\n")
  endif()
  add_library(${name} OBJECT ${source})
  target_link_libraries(${name} PRIVATE ${H_LINKS})
  target_precompile_headers(${name} PRIVATE ${H_HEADERS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# Sets `out` to TRUE when `target` links a library whose name starts with `prefix`
# (Qt6::Widgets, GTest::), itself or through what it links.
function(_tollmark_links target prefix out)
  set(seen)
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    if(t MATCHES "^${prefix}")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    set(libs)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(interface ${t} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND libs ${interface})
    endif()
    foreach(lib ${libs})
      # Link items wrapped in generator expressions ($<LINK_ONLY:...>) name a target inside.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
      if(NOT lib MATCHES "^\\$<")
        list(APPEND todo ${lib})
      endif()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

function(_tollmark_targets_in dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    _tollmark_targets_in(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Call once every target is defined.
function(tollmark_precompile_headers)
  if(NOT TOLLMARK_PCH)
    return()
  endif()
  set(quiet)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(quiet -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread -Wno-restrict)
  endif()
  _tollmark_pch_host(tollmark_pch_windows HEADERS ${TOLLMARK_PCH_QT} ${TOLLMARK_PCH_STANDARD}
    LINKS Qt6::Widgets)
  # Without the tests (-DTOLLMARK_TESTS=OFF) there is no test framework to precompile.
  if(TARGET GTest::gtest)
    _tollmark_pch_host(tollmark_pch_window_tests
      HEADERS ${TOLLMARK_PCH_TEST} ${TOLLMARK_PCH_QT} ${TOLLMARK_PCH_STANDARD}
      LINKS Qt6::Widgets GTest::gtest)
    _tollmark_pch_host(tollmark_pch_tests HEADERS ${TOLLMARK_PCH_TEST} ${TOLLMARK_PCH_STANDARD}
      LINKS GTest::gtest)
  endif()
  _tollmark_pch_host(tollmark_pch_logic HEADERS ${TOLLMARK_PCH_STANDARD})
  get_property(fuzzers GLOBAL PROPERTY TOLLMARK_FUZZERS)
  _tollmark_targets_in(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$" OR target MATCHES
       "^tollmark_pch_" OR target IN_LIST fuzzers)
      continue()
    endif()
    target_compile_options(${target} PRIVATE ${quiet})
    _tollmark_links(${target} "Qt6::Widgets" qt)
    _tollmark_links(${target} "GTest::" test)
    if(qt AND test)
      target_precompile_headers(${target} REUSE_FROM tollmark_pch_window_tests)
    elseif(qt)
      target_precompile_headers(${target} REUSE_FROM tollmark_pch_windows)
    elseif(test)
      target_precompile_headers(${target} REUSE_FROM tollmark_pch_tests)
    else()
      target_precompile_headers(${target} REUSE_FROM tollmark_pch_logic)
    endif()
  endforeach()
endfunction()
