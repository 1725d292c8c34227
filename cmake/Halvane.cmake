# Shared build settings and the helpers every module and test folder uses.

set(HALVANE_WARNINGS -Wall -Wextra -Wpedantic -Wno-unused-parameter)

if(HALVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# halvane_module(NAME SOURCES ... [LIBS ...])
# One static library per feature, target halvane_<name>, headers included as "<name>/file.h".
function(halvane_module name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(halvane_${name} STATIC ${ARG_SOURCES})
  target_include_directories(halvane_${name} PUBLIC ${PROJECT_SOURCE_DIR}/modules)
  target_compile_options(halvane_${name} PRIVATE ${HALVANE_WARNINGS})
  target_compile_definitions(halvane_${name} PUBLIC QT_NO_KEYWORDS HALVANE_VERSION="${PROJECT_VERSION}")
  target_link_libraries(halvane_${name} PUBLIC ${ARG_LIBS})
endfunction()

# halvane_test(NAME SOURCES ... [LIBS ...] [ENV ...] [WRAP cmd...] [TIMEOUT s] [LABELS ...])
# One GoogleTest binary, one ctest entry. The shared test main gives every binary
# a private HOME and XDG_RUNTIME_DIR and an offscreen QApplication.
function(halvane_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV;WRAP;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${HALVANE_WARNINGS})
  target_link_libraries(${name} PRIVATE halvane_test_support ${ARG_LIBS})
  if(ARG_WRAP)
    add_test(NAME ${name} COMMAND ${ARG_WRAP} $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;HALVANE_SOURCE_DIR=${PROJECT_SOURCE_DIR};${ARG_ENV}")
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
