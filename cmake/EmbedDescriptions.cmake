# add_embedded_descriptions(<target> <file> <RESOURCE NAME> [<file> <RESOURCE NAME>...])
#
# Compiles stored form descriptions into the object library <target>, as they
# are, byte for byte, each under its resource name ("TTESTFORM"): at build time
# each file becomes a generated C++ source that hands its bytes to
#
#   void embedded_descriptions::Register(const char* resource, const unsigned char* bytes,
#                                        std::size_t size);
#
# as the program starts. A backend that finds descriptions this way defines
# that function (the test backend does: tests/support/toolkit_core); the
# generated sources need nothing but the standard library. An object library,
# so that each registration lands in every executable that links it. The
# bytes are not read as text here: a description that is not UTF-8, or is cut
# short, arrives as it is, for the toolkit to refuse.
#
# Pure CMake and standard C++, so that it serves any build, a Windows one
# included (the generator runs as `cmake -P`, no shell tool).
function(add_embedded_descriptions target)
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "add_embedded_descriptions(${target} ...) takes pairs of a file and its resource name, "
                        "such as testform.form TTESTFORM")
  endif()
  set(sources)
  while(pairs)
    list(POP_FRONT pairs file resource)
    if(NOT resource MATCHES "^[A-Z_][A-Z0-9_]*$")
      message(FATAL_ERROR "add_embedded_descriptions(${target}): '${resource}' is not a resource name; "
                          "expected the form class's name in upper case, such as TFORM1")
    endif()
    get_filename_component(input "${file}" ABSOLUTE)
    if(NOT EXISTS "${input}")
      message(FATAL_ERROR "add_embedded_descriptions(${target}): the description ${input} does not exist; "
                          "check the file name, relative to ${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_descriptions/${resource}.cpp")
    add_custom_command(OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}" "-DRESOURCE=${resource}"
              -P "${_embed_descriptions_script}"
      DEPENDS "${input}" "${_embed_descriptions_script}"
      COMMENT "Embedding the form description ${file} as ${resource}"
      VERBATIM)
    list(APPEND sources "${output}")
  endwhile()
  add_library(${target} OBJECT ${sources})
  target_compile_features(${target} PRIVATE cxx_std_20)
endfunction()

# This file, which add_embedded_descriptions runs as the generator.
set(_embed_descriptions_script "${CMAKE_CURRENT_LIST_FILE}")

# ---------------------------------------------------------------- the generator
# cmake -DINPUT=<file> -DOUTPUT=<.cpp> -DRESOURCE=<name> -P EmbedDescriptions.cmake
if(CMAKE_SCRIPT_MODE_FILE AND CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT INPUT OR NOT OUTPUT OR NOT RESOURCE)
    message(FATAL_ERROR "EmbedDescriptions.cmake as a script takes -DINPUT=<description> -DOUTPUT=<C++ source> "
                        "-DRESOURCE=<resource name>")
  endif()
  file(READ "${INPUT}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  # Sixteen bytes a line.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
  if(size EQUAL 0)
    # An array holds at least one element; the size says there is none.
    set(bytes "0x00,")
  endif()
  file(WRITE "${OUTPUT}.new"
"// Made by cmake/EmbedDescriptions.cmake from ${INPUT}; do not edit.
#include <cstddef>

namespace embedded_descriptions {
void Register(const char* resource, const unsigned char* bytes, std::size_t size);
}

namespace {

const unsigned char kBytes[] = {
    ${bytes}
};

[[maybe_unused]] const bool kRegistered = (embedded_descriptions::Register(\"${RESOURCE}\", kBytes, ${size}), true);

}  // namespace
")
  # Written only when it changed, so that nothing is compiled again for nothing.
  file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
  file(REMOVE "${OUTPUT}.new")
endif()
