# tavro_add_test(NAME name SOURCES ... LIBS ...)
#
# One GoogleTest program per module. Natively each test case becomes its own CTest
# entry; the Windows build registers the program once, since every start under
# Wine costs a good fraction of a second.
include(GoogleTest)

# tavro_scaled_seconds(out seconds): a ctest time-out multiplied by TAVRO_TEST_TIME_SCALE
# (libs/testing/README.md) as seen when configuring (scripts/test configures on every
# run), so that tests whose own limits grow on a slow machine are not cut off first.
function(tavro_scaled_seconds out seconds)
  set(per_mille 1000)
  if("$ENV{TAVRO_TEST_TIME_SCALE}" MATCHES "^([0-9]+)(\\.([0-9]*))?$")
    string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 fraction)
    math(EXPR per_mille "${CMAKE_MATCH_1} * 1000 + 1${fraction} - 1000")
    if(per_mille LESS 1000)  # a slow machine raises the scale; ctest never gets less time
      set(per_mille 1000)
    endif()
  endif()
  math(EXPR scaled "(${seconds} * ${per_mille} + 999) / 1000")
  set(${out} ${scaled} PARENT_SCOPE)
endfunction()

function(tavro_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} tavro_gtest_main GTest::gtest GTest::gmock)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  tavro_scaled_seconds(T_TIMEOUT ${T_TIMEOUT})
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
      PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()
