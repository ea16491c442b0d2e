# Shared compile flags for every target of ours.
add_library(project_flags INTERFACE)
# (The flags that correctness rests on sit on the library that needs them: lineprobe_crossing.)
target_compile_options(project_flags INTERFACE -Wall -Wextra -Wpedantic)
# GCC notes that passing 32-byte vectors changed ABI in GCC 4.6: nothing of ours crosses a
# library built by an older compiler, so the note only buries real warnings.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(project_flags INTERFACE -Wno-psabi)
endif()
if(PROJECT_WARNINGS_AS_ERRORS)
  target_compile_options(project_flags INTERFACE -Werror)
endif()
