# quorrin_add_gtest(<target>): registers a GoogleTest program with ctest.
#
# In a Linux build every test in it becomes a ctest entry of its own
# (gtest_discover_tests, which runs the program after each build to list them).
# A Windows build's programs cannot run where they are built (Wine runs them,
# in the Windows stage's own Debian tree: scripts/windows.sh), so each program
# is one ctest entry, run by scripts/wine-gtest.sh: it runs the program under
# Wine and fails unless the program's own report shows at least one test run
# and none failed (a 32-bit program run by a Wine without its 32-bit part ends
# with status 0 and says nothing).
include(GoogleTest)

function(quorrin_add_gtest target)
  if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
    add_test(NAME ${target} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/wine-gtest.sh $<TARGET_FILE:${target}>)
  else()
    gtest_discover_tests(${target})
  endif()
endfunction()
