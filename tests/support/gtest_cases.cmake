# Read by ctest for one GoogleTest program (kivo_binary, kivo_environment and
# kivo_directory come from the file that includes it): lists the program's
# cases and adds each as a test of its own. A case passes or fails, nothing
# else: one whose output says "[  SKIPPED ]" fails, and a program that
# cannot list its cases is a failing test.
get_filename_component(kivo_program "${kivo_binary}" NAME)
execute_process(COMMAND "${kivo_binary}" --gtest_list_tests
                OUTPUT_VARIABLE kivo_listing RESULT_VARIABLE kivo_result TIMEOUT 120)
if(NOT kivo_result EQUAL 0)
  add_test("${kivo_program}_lists_its_cases" "${kivo_binary}" --gtest_list_tests)
  return()
endif()
string(REPLACE "\n" ";" kivo_lines "${kivo_listing}")
set(kivo_suite "")
foreach(kivo_line IN LISTS kivo_lines)
  string(REGEX REPLACE " *#.*" "" kivo_line "${kivo_line}")
  if(kivo_line MATCHES "^([^ ].*)\\.$")
    set(kivo_suite "${CMAKE_MATCH_1}")
  elseif(kivo_line MATCHES "^  ([^ ]+)$" AND NOT kivo_suite STREQUAL "")
    set(kivo_case "${kivo_suite}.${CMAKE_MATCH_1}")
    add_test("${kivo_case}" "${kivo_binary}" "--gtest_filter=${kivo_case}")
    set_tests_properties("${kivo_case}" PROPERTIES
      WORKING_DIRECTORY "${kivo_directory}"
      ENVIRONMENT "${kivo_environment}"
      FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  endif()
endforeach()
