# Shared compile flags for every target of ours.
add_library(project_flags INTERFACE)
# (The flags that correctness rests on sit on the library that needs them: lineprobe_crossing.)
target_compile_options(project_flags INTERFACE -Wall -Wextra -Wpedantic)
if(PROJECT_WARNINGS_AS_ERRORS)
  target_compile_options(project_flags INTERFACE -Werror)
endif()
