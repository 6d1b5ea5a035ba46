# 64-bit Windows (x86-64) with Debian's mingw-w64, linked statically, win32
# or posix thread model (mingw-w64.cmake says what that means).
set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
