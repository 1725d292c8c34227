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

# halvane_screens(TARGET [ROUTES function] [SCENES function])
# A module's screens, declared in its own CMakeLists.txt: SCENES names its
# `void function(halvane::ScreenshotScenes &)` for scripts/screenshots; the app links TARGET and
# the screenshot tool calls every SCENES function. A module's pages register in
# app/app_features.cpp with the services the composition root made (one line per feature);
# ROUTES (a `void function(halvane::RouteTable &)` called without services) is for pages that
# need none.
function(halvane_screens target)
  cmake_parse_arguments(ARG "" "ROUTES;SCENES" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY HALVANE_SCREEN_TARGETS ${target})
  if(ARG_ROUTES)
    set_property(GLOBAL APPEND PROPERTY HALVANE_ROUTE_FUNCTIONS ${ARG_ROUTES})
  endif()
  if(ARG_SCENES)
    set_property(GLOBAL APPEND PROPERTY HALVANE_SCENE_FUNCTIONS ${ARG_SCENES})
  endif()
endfunction()

# halvane_write_screen_calls(FILE kind)
# Writes a source defining halvane::registerApp<kind>() that calls each module's declared
# functions of that kind (Routes: RouteTable, ScreenshotScenes: ScreenshotScenes), in module order.
function(halvane_write_screen_calls file kind)
  if(kind STREQUAL "Routes")
    get_property(functions GLOBAL PROPERTY HALVANE_ROUTE_FUNCTIONS)
    set(type RouteTable)
  else()
    get_property(functions GLOBAL PROPERTY HALVANE_SCENE_FUNCTIONS)
    set(type ScreenshotScenes)
  endif()
  set(declarations "")
  set(calls "")
  foreach(function IN LISTS functions)
    string(APPEND declarations "void ${function}(${type} &);\n")
    string(APPEND calls "    ${function}(registry);\n")
  endforeach()
  file(CONFIGURE OUTPUT ${file} @ONLY CONTENT
"// Written by CMake from each module's halvane_screens() call.
#include \"app_screens.h\"

namespace halvane {

@declarations@
void registerApp${kind}(${type} &registry)
{
@calls@}

} // namespace halvane
")
endfunction()
