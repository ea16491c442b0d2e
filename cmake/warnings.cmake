# Shared compile flags for every target of ours.
add_library(project_flags INTERFACE)
target_compile_options(project_flags INTERFACE
  -Wall -Wextra -Wpedantic
  # The crossing test relies on exact IEEE arithmetic: no contraction into FMA,
  # and no fast-math.
  -ffp-contract=off -fno-fast-math)
if(PROJECT_WARNINGS_AS_ERRORS)
  target_compile_options(project_flags INTERFACE -Werror)
endif()
