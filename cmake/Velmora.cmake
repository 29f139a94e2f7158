# velmora_library(<name> [DEPS <targets>...])
# Builds the library of the current folder from every .cpp below it (tests/ excepted)
# and, when tests are on, one GoogleTest executable from tests/*.cpp.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()

  if(VELMORA_TESTS)
    velmora_tests(${name} ${name} ${ARG_TEST_DEPS})
  endif()
endfunction()

# velmora_tests(<prefix> <libs>...)
# Every tests/<stem>.cpp of the current folder becomes its own GoogleTest program
# <prefix>_<stem>, so one broken test file never blocks the others.
function(velmora_tests prefix)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${prefix}_${stem})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE
      VELMORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      VELMORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(TARGET velmora)
      target_compile_definitions(${exe} PRIVATE VELMORA_EXE="$<TARGET_FILE:velmora>")
      add_dependencies(${exe} velmora)
    endif()
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
