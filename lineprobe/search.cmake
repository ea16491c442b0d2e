# The indexed search's differential test against the exhaustive reference.
if(BUILD_TESTING)
  add_executable(search_diff_test ${CMAKE_CURRENT_LIST_DIR}/tests/search_diff_test.cpp)
  target_link_libraries(search_diff_test PRIVATE lineprobe_core GTest::gtest_main project_flags)
  gtest_discover_tests(search_diff_test)
endif()
