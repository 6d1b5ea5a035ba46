# A Windows build, cross-compiled with mingw-w64 (cmake/toolchains/; scripts/build.sh
# windows builds the programs of both architectures, scripts/build.sh windows-tests
# those and every test, scripts/windows-test.sh runs the tests under Wine and
# scripts/windows-e2e.sh the end-to-end ones). It builds the pieces written in standard
# C++ with no Linux library under them (the engine, the toolkit's core), the Win32
# backend, Quorrin.exe and Mabble.exe made from the programs' own sources (windows/),
# and their tests, and looks for no Qt. GoogleTest is built from its sources with the
# same compiler.
#
# A portable piece is its folder in the first list, in dependency order; a folder of
# portable tests is one entry in the second (its GoogleTest programs registered with
# quorrin_add_gtest, cmake/GTestPrograms.cmake). A tests folder that has no
# CMakeLists.txt yet is left out, and the configure says so.
set(windows_pieces
  engine
  platform/core
  platform/win32
  windows)
set(windows_tests
  tests/engine
  tests/platform/core
  tests/windows)

if(QUORRIN_FUZZ)
  message(FATAL_ERROR "QUORRIN_FUZZ=ON builds the fuzz targets with clang for Linux; a Windows build cannot. "
                      "Configure the fuzz build in a folder of its own without the Windows toolchain "
                      "(scripts/fuzz.sh).")
endif()

# The programs' resources (form description, icon, manifest, version).
enable_language(RC)
foreach(folder IN LISTS windows_pieces)
  add_subdirectory(${folder})
endforeach()
# The start-up benchmark's plain Win32 window, outside `all` (its own target).
add_subdirectory(bench/startup/windows)
if(NOT QUORRIN_BUILD_TESTS)
  return()
endif()

set(QUORRIN_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's sources, built with the cross compiler for a Windows build's tests")
if(NOT EXISTS ${QUORRIN_GOOGLETEST_SOURCE}/googletest/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest's sources are not in ${QUORRIN_GOOGLETEST_SOURCE}, and a Windows build "
                      "builds its tests with them: install Debian's googletest package (scripts/deps.sh "
                      "windows), or name another copy with -DQUORRIN_GOOGLETEST_SOURCE=<folder>, and "
                      "configure again.")
endif()
set(BUILD_GMOCK OFF)
set(INSTALL_GTEST OFF)
# GoogleTest is compiled with its own warnings, not the ones our code is kept clean
# of, and its headers are included as the system's are, as on Linux.
get_directory_property(own_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${QUORRIN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${own_options}")

add_subdirectory(tests/support)
foreach(folder IN LISTS windows_tests)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
    add_subdirectory(${folder})
  else()
    message(STATUS "Windows build: ${folder} has no CMakeLists.txt yet; no tests of it are built")
  endif()
endforeach()
