# One way to register tests, for every program:
#
#   add_program_tests(<program> <test target> [KIND gtest|e2e|qt|wine|replay]
#                     [NATIVE_ONLY | WINDOWS_ONLY] [INPUTS file_or_folder ...]
#                     [NATIVE_CASES pattern ...] [WINDOWS_CASES pattern ...]
#                     [ENVIRONMENT var=value ...])
#
# Every CTest name starts with the program's name ("lineprobe.", "curvefields.", ...).
#   gtest  GoogleTest cases, each its own CTest entry (the default).
#   e2e    GoogleTest cases that start the built program in a scratch folder (E2E_PROGRAM);
#          the same table runs again against the program's .exe under wine, prefixed
#          "wine.<program>.", when WINDOWS_PROGRAMS_DIR names the cross-built programs
#          (not with NATIVE_ONLY; with WINDOWS_ONLY, only under wine). Cases that apply to
#          one of them alone are named by GoogleTest filter patterns: NATIVE_CASES are not
#          registered under wine, WINDOWS_CASES not natively.
#   qt     a Qt Test executable, one CTest entry, on Qt's offscreen platform.
#   wine   a GoogleTest program cross-built beside the Windows programs (<test target>.exe
#          in WINDOWS_PROGRAMS_DIR), one CTest entry "wine.<program>.<test target>", run
#          under wine on a desktop of its own with wine's null display driver: its windows
#          exist without an X server, and a message box waits until the test answers it.
#          (The prefix keeps the X11 driver, under which the other suites' boxes fail at
#          once when no X server is there.)
#   replay a fuzz target's entry point with the replay driver (fuzz/), one CTest entry that
#          feeds it every file of INPUTS.
# A parameterised case is named by its index or its name printer, never by a dump of its
# parameter (NO_PRETTY_VALUES): a case table's structs would make names of hundreds of
# characters.
set(WINDOWS_PROGRAMS_DIR "" CACHE PATH "Folder holding the cross-built .exe files to test under wine")

function(add_program_tests program target)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NATIVE_ONLY;WINDOWS_ONLY" "KIND"
    "INPUTS;ENVIRONMENT;NATIVE_CASES;WINDOWS_CASES")
  # GoogleTest filters that leave out the cases of the other platform, for each registration.
  set(native_filter "")
  set(wine_filter "")
  if(arg_WINDOWS_CASES)
    list(JOIN arg_WINDOWS_CASES ":" cases)
    set(native_filter TEST_FILTER "-${cases}")
  endif()
  if(arg_NATIVE_CASES)
    list(JOIN arg_NATIVE_CASES ":" cases)
    set(wine_filter TEST_FILTER "-${cases}")
  endif()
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
    gtest_discover_tests(${target} TEST_PREFIX "${program}." NO_PRETTY_VALUES
      PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  elseif(arg_KIND STREQUAL "e2e")
    if(NOT arg_WINDOWS_ONLY)
      add_dependencies(${target} ${program})
      gtest_discover_tests(${target} TEST_PREFIX "${program}." NO_PRETTY_VALUES ${native_filter}
        PROPERTIES ENVIRONMENT "E2E_PROGRAM=$<TARGET_FILE:${program}>;${arg_ENVIRONMENT}")
    endif()
    if(WINDOWS_PROGRAMS_DIR AND NOT arg_NATIVE_ONLY)
      gtest_discover_tests(${target} TEST_PREFIX "wine.${program}." NO_PRETTY_VALUES ${wine_filter}
        PROPERTIES
          ENVIRONMENT "E2E_PROGRAM=${WINDOWS_PROGRAMS_DIR}/${program}.exe;${arg_ENVIRONMENT}"
          FIXTURES_REQUIRED wineprefix
          RESOURCE_LOCK wine
          LABELS wine
          REQUIRED_FILES "${WINDOWS_PROGRAMS_DIR}/${program}.exe")
    endif()
  elseif(arg_KIND STREQUAL "wine")
    if(WINDOWS_PROGRAMS_DIR)
      # make windows builds the program; without it wine's explorer would wait for the
      # timeout, so the test fails at once and says what to build.
      set(exe ${WINDOWS_PROGRAMS_DIR}/${target}.exe)
      add_test(NAME wine.${program}.${target}
        COMMAND sh -c "[ -f \"$1\" ] || { echo \"$1 is not built: run make windows\"; exit 1; }; exec wine explorer /desktop=$2,1024x768,null \"$1\""
          sh ${exe} ${program}-tests)
      # wine's explorer does not pass the test program's exit status on: GoogleTest's summary
      # decides.
      set_tests_properties(wine.${program}.${target} PROPERTIES
        ENVIRONMENT "WINEPREFIX=${WINDOWS_PROGRAMS_DIR}/../wineprefix;DISPLAY=;WINEDEBUG=-all;LANG=C.UTF-8;${arg_ENVIRONMENT}"
        PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ test"
        FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]"
        FIXTURES_REQUIRED wineprefix
        RESOURCE_LOCK wine
        LABELS wine
        # One entry for all its cases: 42 of the dialog's 52 took 286 s on a two-core
        # machine with others building beside it.
        TIMEOUT 900)
    endif()
  else()
    message(FATAL_ERROR "add_program_tests: unknown KIND ${arg_KIND}")
  endif()
endfunction()

if(WINDOWS_PROGRAMS_DIR)
  # wine builds its prefix on first use; do it once, before the suites, not inside a test.
  # Without the Windows programs every wine suite would fail on its own: say once what to do.
  add_test(NAME wineprefix_setup
    COMMAND sh -c "[ -f \"$1/lineprobe.exe\" ] || { echo \"no Windows programs in $1: run make windows\"; exit 1; }; exec \"$2\" \"$1/../wineprefix\""
      sh ${WINDOWS_PROGRAMS_DIR} ${PROJECT_SOURCE_DIR}/tools/wine-prefix)
  set_tests_properties(wineprefix_setup PROPERTIES FIXTURES_SETUP wineprefix TIMEOUT 300 LABELS wine)
endif()
