# The layer table: one line a library folder, its target, the folders below it.
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/cmake/layers.txt)
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/layers.txt VELMORA_LAYERS REGEX "^[^#]")

# velmora_layer(<folder> <target-var> <below-var>): the row of a folder.
function(velmora_layer folder target_var below_var)
  foreach(line ${VELMORA_LAYERS})
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(GET fields 0 f)
    if(f STREQUAL folder)
      list(GET fields 1 t)
      list(LENGTH fields n)
      set(below "")
      if(n GREATER 2)
        list(SUBLIST fields 2 -1 below)
      endif()
      set(${target_var} ${t} PARENT_SCOPE)
      set(${below_var} "${below}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${target_var} "" PARENT_SCOPE)
endfunction()

# velmora_under(<path> <folders> <var>): whether the path lies inside one of the folders.
function(velmora_under path folders var)
  foreach(f ${folders})
    string(FIND "${path}" "${f}/" at)
    if(at EQUAL 0)
      set(${var} TRUE PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${var} FALSE PARENT_SCOPE)
endfunction()

# velmora_view_link(<view> <folder> <hidden folders>): puts every file of the
# folder into the view as a link of its own, in real folders of the view, and
# leaves out the files of the hidden folders. (A link to a whole folder would
# let "../" from a file inside it climb back into the source tree.)
function(velmora_view_link view folder hidden)
  # A file added to the folder later reconfigures the build, so the view shows it.
  file(GLOB_RECURSE entries CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${folder}/*)
  set(made "")
  foreach(entry ${entries})
    velmora_under(${entry} "${hidden}" hide)
    if(hide)
      continue()
    endif()
    get_filename_component(parent ${entry} DIRECTORY)
    if(NOT parent IN_LIST made)
      file(MAKE_DIRECTORY ${view}/${parent})
      list(APPEND made ${parent})
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${view}/${entry} SYMBOLIC)
  endforeach()
endfunction()

# velmora_view_sources(<view> <var> <sources>...): the sources as the view
# shows them, so a relative include climbs from the source's folder in the
# view, where only the allowed layers are.
function(velmora_view_sources view var)
  set(out "")
  foreach(src ${ARGN})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    if(NOT EXISTS ${view}/${rel})
      message(FATAL_ERROR "${rel} is not in the include view ${view}")
    endif()
    list(APPEND out ${view}/${rel})
  endforeach()
  set(${var} ${out} PARENT_SCOPE)
endfunction()

# velmora_library(<name> [DEPS <targets>...] [TEST_DEPS <targets>...] [EXCLUDE <regex>...])
# Builds the library of the current folder from every .cpp below it (tests/ and
# what EXCLUDE matches excepted) and, when tests are on, one GoogleTest
# executable from tests/*.cpp.
#
# Includes are written from the project root ("torvbase/clsstring.h"), so the
# library does not get the root as its include folder but a view of it: a
# folder in the build tree with a link to every file of its own folder and of
# the folders of the libraries it links, which cmake/layers.txt must list
# below it. The
# library and its tests compile their sources as the view shows them, so a
# relative include ("../games/game.h", "chess/engines/../games/game.h")
# climbs inside the view too. An include of any other layer does not build.
# The view is kept in the target's VELMORA_VIEW property.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;TEST_DEPS;EXCLUDE" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  velmora_layer(${folder} layer_target below)
  if(NOT layer_target STREQUAL name)
    message(FATAL_ERROR "${folder}: the row of cmake/layers.txt names target '${layer_target}', not '${name}'")
  endif()
  set(view_folders ${folder})
  foreach(dep ${ARG_DEPS})
    set(dep_folder "")
    foreach(line ${VELMORA_LAYERS})
      string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
      list(GET fields 1 t)
      if(t STREQUAL dep)
        list(GET fields 0 dep_folder)
      endif()
    endforeach()
    if(dep_folder)  # a library of ours (others, such as system libraries, are not layers)
      if(NOT dep_folder IN_LIST below)
        message(FATAL_ERROR "${folder} links ${dep}, but cmake/layers.txt does not list ${dep_folder} below it")
      endif()
      list(APPEND view_folders ${dep_folder})
    endif()
  endforeach()

  # Layer folders the view must not show, though a folder of it holds them
  # (torvbase/xml inside torvbase).
  set(hidden "")
  foreach(line ${VELMORA_LAYERS})
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(GET fields 0 f)
    if(NOT f IN_LIST view_folders)
      list(APPEND hidden ${f})
    endif()
  endforeach()

  # The view; its name follows its folders, so a changed list never sees stale links.
  string(MD5 view_key "${view_folders}|${hidden}|file links")
  set(view ${PROJECT_BINARY_DIR}/layers/${name}-${view_key})
  foreach(f ${view_folders})
    # A folder inside another folder of the view is already seen through that folder.
    velmora_under(${f} "${view_folders}" inside)
    if(NOT inside)
      velmora_view_link(${view} ${f} "${hidden}")
    endif()
  endforeach()

  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  foreach(pattern ${ARG_EXCLUDE})
    list(FILTER srcs EXCLUDE REGEX "${pattern}")
  endforeach()
  if(srcs)
    velmora_view_sources(${view} srcs ${srcs})
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${view})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${view})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
  set_property(TARGET ${name} PROPERTY VELMORA_VIEW ${view})

  if(VELMORA_TESTS)
    velmora_tests(${name} ${name} ${ARG_TEST_DEPS})
  endif()
endfunction()

# velmora_tests(<prefix> <lib> [<more libs>...])
# Every tests/<stem>.cpp of the current folder becomes its own GoogleTest program
# <prefix>_<stem>, so one broken test file never blocks the others. The first
# library's view shows the test sources.
function(velmora_tests prefix lib)
  get_target_property(view ${lib} VELMORA_VIEW)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${prefix}_${stem})
    velmora_view_sources(${view} src ${src})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${lib} ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE
      VELMORA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/tests/data"
      VELMORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(TARGET velmora)
      target_compile_definitions(${exe} PRIVATE VELMORA_EXE="$<TARGET_FILE:velmora>")
      add_dependencies(${exe} velmora)
    endif()
    # Games against real engines run on the clock: ctest keeps cores free for
    # their engines, so a loaded machine does not make them lose on time.
    set(processors 1)
    if(stem STREQUAL "xboard_match")
      set(processors 3)
    elseif(stem STREQUAL "tourney_peers")
      set(processors 6)
    elseif(stem STREQUAL "guide_examples")
      set(processors 3)
    endif()
    # The tests of a program on the PostgreSQL cluster share one, which ctest
    # starts before them and stops after them; each test process makes a
    # database of its own in it (a private cluster a process costs a second).
    set(shared "")
    file(READ ${src} text)
    if(text MATCHES "PostgresCluster|odbc_archive\\.h")
      set(cluster ${CMAKE_CURRENT_BINARY_DIR}/${exe}.postgres)
      add_test(NAME ${exe}.postgres_start COMMAND qzodbc_postgres_cluster start ${cluster})
      add_test(NAME ${exe}.postgres_stop COMMAND qzodbc_postgres_cluster stop ${cluster})
      set_tests_properties(${exe}.postgres_start PROPERTIES FIXTURES_SETUP ${exe}_postgres TIMEOUT 120)
      set_tests_properties(${exe}.postgres_stop PROPERTIES FIXTURES_CLEANUP ${exe}_postgres TIMEOUT 120)
      set(shared FIXTURES_REQUIRED ${exe}_postgres ENVIRONMENT VELMORA_TEST_POSTGRES=${cluster})
    endif()
    gtest_discover_tests(${exe}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300 PROCESSORS ${processors} ${shared})
  endforeach()
endfunction()

# velmora_layer_tests(): two tests a row of cmake/layers.txt, compiling probe
# includes with the include folders of the row's library (its view and the
# views of what it links): the folders below it build, the others are not
# found. LayerView.<folder> writes the includes from the root,
# LayerViewRelative.<folder> climbs to them with "..".
function(velmora_layer_tests)
  foreach(line ${VELMORA_LAYERS})
    string(REGEX REPLACE "[ \t]+" ";" fields "${line}")
    list(GET fields 0 folder)
    list(GET fields 1 target)
    if(NOT TARGET ${target})
      continue()
    endif()
    set(probe ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DFOLDER=${folder}
              "-DINCLUDES=$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,|>")
    add_test(NAME LayerView.${folder}
             COMMAND ${probe} -DWORK=${PROJECT_BINARY_DIR}/layer-probes/${target}
                     -P ${PROJECT_SOURCE_DIR}/cmake/layer_probe.cmake)
    get_target_property(view ${target} VELMORA_VIEW)
    add_test(NAME LayerViewRelative.${folder}
             COMMAND ${probe} -DWORK=${PROJECT_BINARY_DIR}/layer-probes/${target}-relative -DVIEW=${view}
                     "-DSOURCES=$<JOIN:$<TARGET_PROPERTY:${target},SOURCES>,|>"
                     -P ${PROJECT_SOURCE_DIR}/cmake/layer_probe.cmake)
  endforeach()
endfunction()
