# Every layer is one static library built from the sources of its folder (and the given
# subfolders), so adding a file needs no edit here. EXCLUDE names files of the folder that belong
# to something else (a program's entry).
function(lanqi_layer name)
  cmake_parse_arguments(ARG "" "" "SUBDIRS;LINK;EXCLUDE" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(sub ${ARG_SUBDIRS})
    list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LINK})
    # Lets a layer find what ships beside the program in the source tree (the station page,
    # the font configuration) when run from the build tree.
    target_compile_definitions(${name} PRIVATE LANQI_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LINK})
  endif()
endfunction()

# One test executable per folder; every GoogleTest case becomes a CTest test with the label.
function(lanqi_test_folder label)
  cmake_parse_arguments(ARG "" "" "LINK;PROPERTIES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${label}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${label}_tests ${sources})
  target_link_libraries(${label}_tests PRIVATE ${ARG_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${label}_tests PRIVATE
    LANQI_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LANQI_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${label}_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${label} ${ARG_PROPERTIES})
endfunction()
