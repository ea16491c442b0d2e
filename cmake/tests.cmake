# One way to register tests, for every program:
#
#   add_program_tests(<program> <test target> [KIND gtest|e2e|qt|replay] [NATIVE_ONLY]
#                     [INPUTS file_or_folder ...] [ENVIRONMENT var=value ...])
#
# Every CTest name starts with the program's name ("lineprobe.", "curvefields.", ...).
#   gtest  GoogleTest cases, each its own CTest entry (the default).
#   e2e    GoogleTest cases that start the built program in a scratch folder (E2E_PROGRAM);
#          the same table runs again against the program's .exe under wine, prefixed
#          "wine.<program>.", when WINDOWS_PROGRAMS_DIR names the cross-built programs
#          (not with NATIVE_ONLY).
#   qt     a Qt Test executable, one CTest entry, on Qt's offscreen platform.
#   replay a fuzz target's entry point with the replay driver (fuzz/), one CTest entry that
#          feeds it every file of INPUTS.
set(WINDOWS_PROGRAMS_DIR "" CACHE PATH "Folder holding the cross-built .exe files to test under wine")

function(add_program_tests program target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NATIVE_ONLY" "KIND" "INPUTS;ENVIRONMENT")
  if(NOT arg_KIND)
    set(arg_KIND gtest)
  endif()
  if(arg_KIND STREQUAL "qt")
    add_test(NAME ${program}.${target} COMMAND ${target})
    set_tests_properties(${program}.${target} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${arg_ENVIRONMENT}" LABELS qt)
  elseif(arg_KIND STREQUAL "replay")
    add_test(NAME ${program}.${target} COMMAND ${target} ${arg_INPUTS})
    set_tests_properties(${program}.${target} PROPERTIES
      ENVIRONMENT "${arg_ENVIRONMENT}" LABELS fuzz)
  elseif(arg_KIND STREQUAL "gtest")
    gtest_discover_tests(${target} TEST_PREFIX "${program}."
      PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  elseif(arg_KIND STREQUAL "e2e")
    add_dependencies(${target} ${program})
    gtest_discover_tests(${target} TEST_PREFIX "${program}."
      PROPERTIES ENVIRONMENT "E2E_PROGRAM=$<TARGET_FILE:${program}>;${arg_ENVIRONMENT}")
    if(WINDOWS_PROGRAMS_DIR AND NOT arg_NATIVE_ONLY)
      gtest_discover_tests(${target} TEST_PREFIX "wine.${program}."
        PROPERTIES
          ENVIRONMENT "E2E_PROGRAM=${WINDOWS_PROGRAMS_DIR}/${program}.exe;${arg_ENVIRONMENT}"
          FIXTURES_REQUIRED wineprefix
          RESOURCE_LOCK wine
          LABELS wine)
    endif()
  else()
    message(FATAL_ERROR "add_program_tests: unknown KIND ${arg_KIND}")
  endif()
endfunction()

if(WINDOWS_PROGRAMS_DIR)
  # wine builds its prefix on first use; do it once, before the suites, not inside a test.
  add_test(NAME wineprefix_setup
    COMMAND ${PROJECT_SOURCE_DIR}/tools/wine-prefix ${WINDOWS_PROGRAMS_DIR}/../wineprefix)
  set_tests_properties(wineprefix_setup PROPERTIES FIXTURES_SETUP wineprefix TIMEOUT 300 LABELS wine)
endif()
