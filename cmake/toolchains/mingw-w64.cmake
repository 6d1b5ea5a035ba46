# What the two Windows toolchains share (i686-w64-mingw32.cmake and
# x86_64-w64-mingw32.cmake set MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR, then
# include this): Debian's mingw-w64 cross compilers (g++-mingw-w64-i686-win32
# or -posix, g++-mingw-w64-x86-64-win32 or -posix, by the thread model below),
# linked statically, so that each .exe imports only Windows' own DLLs: no
# libgcc, libstdc++ or winpthread DLL to ship beside it.
#
# The thread model is win32 where that model's libstdc++ has C++'s threads
# (std::thread, std::mutex: GCC 13 on, Debian 13), which GoogleTest and the
# tests use, and posix where it has not (GCC 12, Debian 12). With win32,
# libgcc and libstdc++ take what they need of threads (the guard of a static's
# first use, each thread's exception state, the registration of unwind tables)
# from Windows itself; with posix, from winpthread, which each program then
# links whole (the PE linker keeps every function of an object file that has
# unwind data): 29 KB of every program on i686, 23 KB on x86-64, for threads
# that none of them starts.
#
#   cmake -S . -B build-windows/x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/x86_64-w64-mingw32.cmake
#
# (scripts/build.sh windows-tests does that for both.)
set(CMAKE_SYSTEM_NAME Windows)

set(threads posix)
find_program(win32_compiler ${MINGW_TRIPLET}-g++-win32 NO_CACHE)
if(win32_compiler)
  execute_process(COMMAND ${win32_compiler} -x c++ -dM -E -include bits/c++config.h /dev/null
                  OUTPUT_VARIABLE macros ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND macros MATCHES "#define _GLIBCXX_HAS_GTHREADS 1")
    set(threads win32)
  endif()
endif()

# A missing cross compiler is named with its package; CMake would only say
# that it found no working compiler.
foreach(language CXX C)
  if(language STREQUAL "CXX")
    set(program ${MINGW_TRIPLET}-g++-${threads})
  else()
    set(program ${MINGW_TRIPLET}-gcc-${threads})
  endif()
  find_program(MINGW_${language}_COMPILER ${program} NO_CACHE)
  if(NOT MINGW_${language}_COMPILER)
    string(REPLACE "_" "-" package_arch ${CMAKE_SYSTEM_PROCESSOR})
    message(FATAL_ERROR "${program} is not installed, and the ${CMAKE_SYSTEM_PROCESSOR} Windows build "
                        "needs it: install Debian's g++-mingw-w64-${package_arch}-${threads} (scripts/deps.sh "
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

# libgcc and libstdc++ (and with the posix model winpthread) linked into each
# executable.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
