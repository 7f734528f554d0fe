# campus_module(NAME DIR DEPS ...): an object library of src/DIR/**/*.cpp (or an interface library
# while DIR has no sources yet), plus the unit-test program of tests/DIR/*.cpp when there is one.
#
# Modules are object libraries because game components register themselves with the engine's
# type registry from static initialisers: every object file must reach every program, which a
# static archive would not guarantee. Programs link all modules through campus_link_all_game.
set(CAMPUS_ALL_MODULES "" CACHE INTERNAL "")

function(campus_module name dir)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  if(srcs)
    add_library(${name} OBJECT ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()
  set(CAMPUS_ALL_MODULES "${CAMPUS_ALL_MODULES};${name}" CACHE INTERNAL "")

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
