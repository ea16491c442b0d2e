# End-to-end suites run the same case table against the Linux program and, when a Windows
# build is given (WINDOWS_PROGRAMS_DIR, set by `make test`), against its .exe under wine.
set(WINDOWS_PROGRAMS_DIR "" CACHE PATH "Folder holding the cross-built .exe files to test under wine")

function(add_e2e_tests test_target program)
  gtest_discover_tests(${test_target}
    TEST_PREFIX "${program}."
    PROPERTIES ENVIRONMENT "E2E_PROGRAM=$<TARGET_FILE:${program}>")
  if(WINDOWS_PROGRAMS_DIR)
    gtest_discover_tests(${test_target}
      TEST_PREFIX "wine.${program}."
      PROPERTIES
        ENVIRONMENT "E2E_PROGRAM=${WINDOWS_PROGRAMS_DIR}/${program}.exe"
        FIXTURES_REQUIRED wineprefix
        RESOURCE_LOCK wine
        LABELS wine)
  endif()
endfunction()

if(WINDOWS_PROGRAMS_DIR)
  # wine builds its prefix on first use; do it once, before the suites, not inside a test.
  add_test(NAME wineprefix_setup
    COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-prefix ${WINDOWS_PROGRAMS_DIR}/../wineprefix)
  set_tests_properties(wineprefix_setup PROPERTIES FIXTURES_SETUP wineprefix TIMEOUT 300)
endif()
