#pragma once
// Windows' headers, for the backend's files: always through here. <windows.h>
// defines the character sets as macros (DEFAULT_CHARSET, ANSI_CHARSET ...),
// which are also the names of the core's constants for them (Graphics.h):
// the core's headers are read first, so that their declarations come before
// the macros, and after that the backend names a character set only by
// Windows' macro.

#include "platform/Graphics.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
