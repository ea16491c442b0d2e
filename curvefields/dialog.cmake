# The dialog program curvefields, its form and artwork, and its widget and end-to-end tests.
find_package(Qt6 REQUIRED COMPONENTS Widgets Svg SvgWidgets Test)

# The dialog as a library, so that the program and the widget tests share one build of it.
add_library(curvefields_dialog STATIC
  src/application.cpp src/application.h
  src/cvgrid.cpp src/cvgrid.h
  src/hdopt.cpp src/hdopt.h src/hdopt.ui)
set_target_properties(curvefields_dialog PROPERTIES AUTOMOC ON AUTOUIC ON)
target_include_directories(curvefields_dialog PUBLIC src
  ${CMAKE_CURRENT_BINARY_DIR}/curvefields_dialog_autogen/include)
target_link_libraries(curvefields_dialog
  PUBLIC curvefields_settings Qt6::Widgets Qt6::SvgWidgets
  PRIVATE project_flags)

# Resources are compiled into each executable: a resource in a static library would need
# an explicit initialisation call.
add_executable(curvefields WIN32 src/main.cpp src/resources/resources.qrc)
set_target_properties(curvefields PROPERTIES AUTORCC ON)
target_link_libraries(curvefields PRIVATE curvefields_dialog Qt6::Svg project_flags)

install(TARGETS curvefields RUNTIME DESTINATION bin)
install(FILES src/Settings/CvDisp.cfg DESTINATION bin/Settings)

if(BUILD_TESTING)
  add_executable(hdopt_test tests/hdopt_test.cpp src/resources/resources.qrc)
  set_target_properties(hdopt_test PROPERTIES AUTOMOC ON AUTORCC ON)
  target_link_libraries(hdopt_test PRIVATE curvefields_dialog Qt6::Svg Qt6::Test project_flags)
  add_test(NAME hdopt_test COMMAND hdopt_test)
  set_tests_properties(hdopt_test PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

  # A test-only Qt plugin that the end-to-end test loads into the unchanged program to
  # read its message boxes and press its buttons.
  add_library(curvefields_driver MODULE tests/driver/driver.cpp)
  set_target_properties(curvefields_driver PROPERTIES AUTOMOC ON
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/testplugins/generic)
  target_link_libraries(curvefields_driver PRIVATE Qt6::Widgets project_flags)

  add_executable(curvefields_e2e_test tests/curvefields_e2e_test.cpp)
  target_link_libraries(curvefields_e2e_test PRIVATE e2e GTest::gtest_main project_flags)
  add_dependencies(curvefields_e2e_test curvefields curvefields_driver)
  target_compile_definitions(curvefields_e2e_test PRIVATE
    DRIVER_PLUGIN_PATH="${CMAKE_CURRENT_BINARY_DIR}/testplugins"
    SHIPPED_SETTINGS="${CMAKE_CURRENT_SOURCE_DIR}/src/Settings/CvDisp.cfg")
  gtest_discover_tests(curvefields_e2e_test
    PROPERTIES ENVIRONMENT "E2E_PROGRAM=$<TARGET_FILE:curvefields>")
endif()
