# What the two Windows toolchains share (i686-w64-mingw32.cmake and
# x86_64-w64-mingw32.cmake set MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR, then
# include this): Debian's mingw-w64 cross compilers of the posix thread model
# (g++-mingw-w64-i686-posix, g++-mingw-w64-x86-64-posix; std::thread and
# std::mutex need it), linked statically, so that each .exe imports only
# Windows' own DLLs: no libgcc, libstdc++ or winpthread DLL to ship beside it.
#
#   cmake -S . -B build-windows/x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
#
# (scripts/build.sh windows-tests does that for both.)
set(CMAKE_SYSTEM_NAME Windows)

# A missing cross compiler is named with its package; CMake would only say
# that it found no working compiler.
foreach(language CXX C)
  if(language STREQUAL "CXX")
    set(program ${MINGW_TRIPLET}-g++-posix)
  else()
    set(program ${MINGW_TRIPLET}-gcc-posix)
  endif()
  find_program(MINGW_${language}_COMPILER ${program} NO_CACHE)
  if(NOT MINGW_${language}_COMPILER)
    string(REPLACE "_" "-" package_arch ${CMAKE_SYSTEM_PROCESSOR})
    message(FATAL_ERROR "${program} is not installed, and the ${CMAKE_SYSTEM_PROCESSOR} Windows build "
                        "needs it: install Debian's g++-mingw-w64-${package_arch}-posix (scripts/deps.sh "
                        "windows installs both Windows compilers) and configure again.")
  endif()
  set(CMAKE_${language}_COMPILER ${MINGW_${language}_COMPILER})
endforeach()
# For the programs' resources (form description, icon, manifest, version).
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Headers and libraries come from the cross compiler's own tree only, never
# from this machine's /usr/include or /usr/lib; programs run at build time
# (Python, the compilers) from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked into each executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
