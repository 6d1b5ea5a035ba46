// The members of std::string that libstdc++'s own code in a program calls
// (std::__sso_string, which its exception classes use) or that its headers
// declare instantiated in the library even for C++20 (_M_replace_cold, from
// GCC 13 on), instantiated in the program for the reason CowStringMembers.cpp
// gives: libstdc++ defines them in an object file of the whole class, which a
// statically linked Windows program would otherwise link whole.

#include <string>

namespace std {

template __cxx11::basic_string<char>::pointer __cxx11::basic_string<char>::_M_create(size_type&, size_type);
template void __cxx11::basic_string<char>::_M_assign(const __cxx11::basic_string<char>&);
#if _GLIBCXX_RELEASE >= 13
template void __cxx11::basic_string<char>::_M_replace_cold(pointer, size_type, const char*, const size_type,
                                                           const size_type);
#endif

}  // namespace std
