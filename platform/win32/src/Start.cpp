// The backend a program starts (backend::Start), in an object file of its
// own that every program links whole: the core, linked after the backend's
// archive, calls it.

#include "Win32Backend.h"

std::unique_ptr<backend::Services> backend::Start(int&, char**) { return std::make_unique<win32::Services>(); }
