# Shared build rules. Every area adds itself with these functions so that
# compile options, precompiled headers and test registration stay uniform.

set(VELMORA_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)
set(VELMORA_PCH_HEADER ${CMAKE_SOURCE_DIR}/cmake/velmora_pch.h)

# Adds every direct subfolder of the current folder that holds a CMakeLists.txt,
# recursing through folders that only group areas.
function(velmora_add_areas)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${child})
    if(IS_DIRECTORY ${path})
      if(EXISTS ${path}/CMakeLists.txt)
        add_subdirectory(${child})
      else()
        file(GLOB_RECURSE nested ${path}/CMakeLists.txt)
        if(nested)
          velmora_add_area_group(${child})
        endif()
      endif()
    endif()
  endforeach()
endfunction()

function(velmora_add_area_group dir)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    set(path ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child})
    if(IS_DIRECTORY ${path})
      if(EXISTS ${path}/CMakeLists.txt)
        add_subdirectory(${dir}/${child})
      else()
        file(GLOB_RECURSE nested ${path}/CMakeLists.txt)
        if(nested)
          velmora_add_area_group(${dir}/${child})
        endif()
      endif()
    endif()
  endforeach()
endfunction()

function(velmora_common_options target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_FOREACH QT_USE_QSTRINGBUILDER)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  target_precompile_headers(${target} PRIVATE ${VELMORA_PCH_HEADER})
endfunction()

# velmora_library(<name> SOURCES ... [DEPS ...])
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${VELMORA_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC Qt6::Core Qt6::Gui ${ARG_DEPS})
  velmora_common_options(${name})
endfunction()

# velmora_executable(<name> SOURCES ... [DEPS ...])
function(velmora_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  velmora_common_options(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# velmora_test(<name> SOURCES ... [DEPS ...]): one GoogleTest program, its cases
# registered with ctest, run headless.
function(velmora_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock velmora_test_main)
  velmora_common_options(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELMORA_BINARY_DIR=${CMAKE_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# velmora_benchmark(<name> SOURCES ... [DEPS ...])
function(velmora_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  velmora_common_options(${name})
  # Beside its build folder: bench/<name>/<name>.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
