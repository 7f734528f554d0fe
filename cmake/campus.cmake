# campus_module(NAME DIR [TEST_ONLY] DEPS ...): an object library of src/DIR/**/*.cpp, plus the
# unit-test program of tests/DIR/*.cpp when there is one.
#
# Layering is enforced by the include path: every module gets its own include root under the
# build folder holding only src/DIR (as a link), and sees the roots of exactly the modules its
# DEPS name (directly or through them). So `#include "game/story/..."` from a module that does not
# depend on the story fails to compile; the `layering` test reads every include against the same
# graph and also catches what the include path cannot (relative paths).
#
# Modules are object libraries because game components register themselves with the engine's
# type registry from static initialisers: every object file must reach every program, which a
# static archive would not guarantee. Programs link all modules through campus_link_all_game.
set(CAMPUS_ALL_MODULES "" CACHE INTERNAL "")
set(CAMPUS_LAYERING_TABLE "" CACHE INTERNAL "")

function(campus_module name dir)
  cmake_parse_arguments(M "TEST_ONLY" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  if(NOT srcs)
    message(FATAL_ERROR "campus_module(${name}): src/${dir} has no sources")
  endif()

  set(root ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${dir} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${dir})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${dir} ${root}/${dir} SYMBOLIC)
  endif()

  add_library(${name} OBJECT ${srcs})
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  # A TEST_ONLY module is linked only where the build says so (test programs), never by
  # campus_link_all_game.
  if(NOT M_TEST_ONLY)
    set(CAMPUS_ALL_MODULES "${CAMPUS_ALL_MODULES};${name}" CACHE INTERNAL "")
  endif()

  # Allowed include folders: the module's own and those of every module it depends on.
  set(allowed ${dir})
  foreach(d ${M_DEPS})
    get_property(dd GLOBAL PROPERTY campus_allowed_${d})
    list(APPEND allowed ${dd})
  endforeach()
  list(REMOVE_DUPLICATES allowed)
  set_property(GLOBAL PROPERTY campus_allowed_${name} ${allowed})
  string(REPLACE ";" "," allowed_csv "${allowed}")
  set(CAMPUS_LAYERING_TABLE "${CAMPUS_LAYERING_TABLE};${dir}=${allowed_csv}" CACHE INTERNAL "")

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${dir}/*.cpp)
  if(tests)
    set(t test_${name})
    add_executable(${t} ${tests})
    target_include_directories(${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_link_libraries(${t} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
    campus_link_all_game(${t})
    gtest_discover_tests(${t} DISCOVERY_MODE PRE_TEST
                         WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
                         PROPERTIES LABELS unit)
  endif()
endfunction()

# Links every module declared so far (so a module's tests see it and everything below it).
function(campus_link_all_game target)
  foreach(m ${CAMPUS_ALL_MODULES})
    if(TARGET ${m})
      target_link_libraries(${target} PRIVATE ${m})
    endif()
  endforeach()
endfunction()

# The layering test: every quoted include of src/ checked against the declared module graph; and
# the check itself shown to fail on a tree with a planted violation.
function(campus_layering_tests)
  set(table ${CMAKE_BINARY_DIR}/layering.txt)
  string(REPLACE ";" "\n" lines "${CAMPUS_LAYERING_TABLE}")
  file(WRITE ${table} "${lines}\n")
  set(check ${CMAKE_SOURCE_DIR}/cmake/check_layering.cmake)
  add_test(NAME layering
           COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -DTABLE=${table} -P ${check})
  set_tests_properties(layering PROPERTIES LABELS unit)
  add_test(NAME layering:planted-violation
           COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/tests/layering/planted/src -DTABLE=${table} -P ${check})
  set_tests_properties(layering:planted-violation PROPERTIES LABELS unit
    PASS_REGULAR_EXPRESSION "game/player/planted.cpp:4: includes \"game/story/dialogue_controller.h\": game/player may include only")
endfunction()
