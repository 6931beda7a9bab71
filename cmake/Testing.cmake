# kov_add_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest program. Natively it links GoogleTest's main; in the Windows build it links
# kov_win_test_main (crash guard + GoogleTest) and runs under Wine through the emulator.
include(GoogleTest)

function(kov_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  if(WIN32)
    target_link_libraries(${T_NAME} PRIVATE kov_win_test_main GTest::gtest GTest::gmock)
    set_target_properties(${T_NAME} PROPERTIES SUFFIX ".exe")
  else()
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main GTest::gtest GTest::gmock)
  endif()
  if(WIN32)
    set(label win32)
  else()
    set(label native)
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       PROPERTIES LABELS ${label})
endfunction()
