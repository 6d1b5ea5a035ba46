# 32-bit Windows (x86, built for the i686 baseline: no SSE2 assumed) with
# Debian's mingw-w64, linked statically, win32 or posix thread model
# (mingw-w64.cmake says what that means).
set(MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
