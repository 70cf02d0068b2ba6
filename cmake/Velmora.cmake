# Shared build rules. The CMakeLists.txt of src/, scada-server/, tests/ and
# bench/ add their areas explicitly, in layer order (cmake/layers.txt); every
# area declares its targets with the functions below so that compile options,
# dependencies, precompiled headers and test registration stay uniform.
#
#   velmora_library(<name> SOURCES ... [DEPENDS ...] [PUBLIC_DEPENDS ...] [QT Core Gui ...])
#   velmora_executable / velmora_test / velmora_benchmark(<name> SOURCES ... [DEPENDS ...] [QT ...])
#
# DEPENDS are private: a library names in PUBLIC_DEPENDS only what its own
# headers include. QT names the Qt modules the target is built on (Core is
# always there); a library's modules are part of its interface.

set(VELMORA_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)
set(VELMORA_PCH_HEADER ${CMAKE_SOURCE_DIR}/cmake/velmora_pch.h)
set(VELMORA_QT_MODULES Core Gui Widgets Network Sql Svg WebSockets Concurrent)

# Parses the shared arguments into ARG_* of the caller; refuses anything else.
macro(velmora_parse_target_arguments function name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PUBLIC_DEPENDS;QT" ${ARGN})
  # A misspelt keyword after the first one would pass as a value of the one before.
  foreach(value IN LISTS ARG_UNPARSED_ARGUMENTS ARG_SOURCES ARG_DEPENDS ARG_PUBLIC_DEPENDS ARG_QT)
    if(value IN_LIST ARG_UNPARSED_ARGUMENTS OR value MATCHES "^[A-Z][A-Z_]+$")
      message(FATAL_ERROR "${function}(${name}): unknown argument \"${value}\"")
    endif()
  endforeach()
  if(NOT ARG_SOURCES)
    message(FATAL_ERROR "${function}(${name}): SOURCES is missing")
  endif()
  set(qt_targets Qt6::Core)
  foreach(module IN LISTS ARG_QT)
    if(NOT module IN_LIST VELMORA_QT_MODULES)
      message(FATAL_ERROR "${function}(${name}): unknown Qt module \"${module}\" (known: ${VELMORA_QT_MODULES})")
    endif()
    list(APPEND qt_targets Qt6::${module})
  endforeach()
  list(REMOVE_DUPLICATES qt_targets)
endmacro()

function(velmora_common_options target)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_TO_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_FOREACH QT_USE_QSTRINGBUILDER)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
  set_property(GLOBAL APPEND PROPERTY VELMORA_TARGETS ${target})
endfunction()

function(velmora_library name)
  velmora_parse_target_arguments(velmora_library ${name} ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${VELMORA_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC ${qt_targets} ${ARG_PUBLIC_DEPENDS} PRIVATE ${ARG_DEPENDS})
  velmora_common_options(${name})
endfunction()

# Programs export nothing: everything they name is private.
function(velmora_program_dependencies function name)
  if(ARG_PUBLIC_DEPENDS)
    message(FATAL_ERROR "${function}(${name}): a program has no PUBLIC_DEPENDS")
  endif()
  target_link_libraries(${name} PRIVATE ${qt_targets} ${ARG_DEPENDS})
endfunction()

function(velmora_executable name)
  velmora_parse_target_arguments(velmora_executable ${name} ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velmora_program_dependencies(velmora_executable ${name})
  velmora_common_options(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

# One GoogleTest program, its cases registered with ctest, run headless.
function(velmora_test name)
  velmora_parse_target_arguments(velmora_test ${name} ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velmora_program_dependencies(velmora_test ${name})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock velmora_test_main)
  velmora_common_options(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR};VELMORA_BINARY_DIR=${CMAKE_BINARY_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# Built beside its build folder: bench/<name>/<name>.
function(velmora_benchmark name)
  velmora_parse_target_arguments(velmora_benchmark ${name} ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velmora_program_dependencies(velmora_benchmark ${name})
  target_link_libraries(${name} PRIVATE benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench)
  velmora_common_options(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# The targets whose usage requirements reach `target`'s compile line: its own
# link libraries and, through them, every public (not link-only) dependency.
function(velmora_compile_closure target out)
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    if(item MATCHES "^\\$<LINK_ONLY:" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(TARGET ${item})
      get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND pending ${interface})
      endif()
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# One precompiled header, built once per set of compile flags and reused by
# every target with the same set: GCC refuses a header built with other
# definitions, so the set covers the definitions and options of the target
# and of everything it compiles against (the Qt modules above all, whose
# QT_*_LIB definitions differ).
# Call once, after every area has been added.
function(velmora_share_precompiled_headers)
  get_property(targets GLOBAL PROPERTY VELMORA_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
    if(disabled)
      continue()
    endif()
    velmora_compile_closure(${target} closure)
    set(flags "")
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS)
      get_target_property(value ${target} ${property})
      if(value)
        list(APPEND flags ${value})
      endif()
    endforeach()
    foreach(item IN LISTS closure)
      # Imported in a subfolder (Qt6Keychain, MOZJS...): invisible here, so its name stands for its flags.
      if(NOT TARGET ${item})
        list(APPEND flags ${item})
        continue()
      endif()
      foreach(property INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS)
        get_target_property(value ${item} ${property})
        if(value)
          list(APPEND flags ${value})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES flags)
    list(SORT flags)
    string(SHA1 key "${flags}")
    if(DEFINED owner_${key})
      target_precompile_headers(${target} REUSE_FROM ${owner_${key}})
    else()
      set(owner_${key} ${target})
      target_precompile_headers(${target} PRIVATE ${VELMORA_PCH_HEADER})
    endif()
  endforeach()
endfunction()
