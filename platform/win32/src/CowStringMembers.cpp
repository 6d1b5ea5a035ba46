// The members of libstdc++'s reference-counted std::string (the one of the old
// ABI, compiled here with _GLIBCXX_USE_CXX11_ABI=0) that libstdc++'s exception
// classes call: std::logic_error, std::runtime_error and the rest keep their
// message in one, in every program that throws or catches them.
//
// libstdc++ defines them in an object file that instantiates the whole class,
// about 200 functions. A statically linked Windows program takes every
// function of each object file it links that has an unwind entry (the PE
// linker keeps all unwind entries, and each keeps its function), so linking
// that file for these few costs 30 KB on i686; instantiated here (explicit
// instantiations from the same headers, so the same code), it is not linked.
// A member missing from this list only brings that object file back. Each
// name below is one such file refers to (nm -u on it, or the linker map's
// "Archive member included" lines, name them).

#include <string>

namespace std {

template basic_string<char>::size_type basic_string<char>::_Rep::_S_empty_rep_storage[];
template basic_string<char>::_Rep* basic_string<char>::_Rep::_S_create(size_type, size_type, const allocator<char>&);
template void basic_string<char>::_Rep::_M_dispose(const allocator<char>&);
template void basic_string<char>::_Rep::_M_destroy(const allocator<char>&);
template char* basic_string<char>::_Rep::_M_clone(const allocator<char>&, size_type);
template char* basic_string<char>::_S_construct(size_type, char, const allocator<char>&);
template void basic_string<char>::swap(basic_string<char>&);
template basic_string<char>& basic_string<char>::assign(const basic_string<char>&);

}  // namespace std
