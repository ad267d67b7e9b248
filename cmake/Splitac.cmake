# Shared compile settings for every target of the project.
add_library(splitac_options INTERFACE)
target_compile_features(splitac_options INTERFACE cxx_std_20)
target_compile_options(splitac_options INTERFACE -Wall -Wextra)
if(SPLITAC_WERROR)
  target_compile_options(splitac_options INTERFACE -Werror)
endif()
target_compile_definitions(splitac_options INTERFACE
  QT_NO_CAST_TO_ASCII
  QT_NO_URL_CAST_FROM_STRING
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH
  QT_USE_QSTRINGBUILDER)
if(SPLITAC_SANITIZE)
  target_compile_options(splitac_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(splitac_options INTERFACE -fsanitize=address,undefined)
endif()

# The fuzz build: every library gets libFuzzer's coverage instrumentation plus ASan and UBSan, so
# the fuzzers are guided by the project code they call; only the fuzz targets link the fuzzer
# runtime (fuzz/CMakeLists.txt).
if(SPLITAC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SPLITAC_FUZZ=ON needs clang (CC=clang CXX=clang++)")
  endif()
  target_compile_options(splitac_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(splitac_options INTERFACE -fsanitize=address,undefined)
endif()

set(SPLITAC_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/cmake/lsan.supp)

# splitac_add_library(NAME SOURCES ... LIBS ...): one static library for one component folder.
# Its public include path holds its own folder's headers only, under the path they have below src/
# or tools/ ("platform/DeferredCalls.h"): links in the build tree, so a target sees a component's
# headers exactly when it links that component, and include lines stay as they are.
function(splitac_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  set(include_root ${CMAKE_SOURCE_DIR}/src)
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/tools/" tools_at)
  if(tools_at EQUAL 0)
    set(include_root ${CMAKE_SOURCE_DIR}/tools)
  endif()
  file(RELATIVE_PATH folder ${include_root} ${CMAKE_CURRENT_SOURCE_DIR})
  set(include_dir ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${include_dir})
  file(MAKE_DIRECTORY ${include_dir}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(header_name ${header} NAME)
    file(CREATE_LINK ${header} ${include_dir}/${folder}/${header_name} SYMBOLIC)
  endforeach()
  target_include_directories(${name} PUBLIC ${include_dir})
  target_link_libraries(${name} PUBLIC splitac_options ${ARG_LIBS})
endfunction()

# add_unit_test(NAME SOURCES ... LIBS ... [TIMEOUT s]): one Qt Test executable run by ctest,
# offscreen, with its own empty config folder so no test touches the user's stored list.
function(add_unit_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE splitac_options Qt6::Test ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${name})
  set(config_home ${CMAKE_BINARY_DIR}/test-home/${name})
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${config_home};XDG_RUNTIME_DIR=${CMAKE_BINARY_DIR}/test-home/runtime;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;LSAN_OPTIONS=suppressions=${SPLITAC_LSAN_SUPPRESSIONS}:print_suppressions=0")
  file(MAKE_DIRECTORY ${config_home} ${CMAKE_BINARY_DIR}/test-home/runtime)
  # Qt wants the runtime folder private to the user.
  file(CHMOD ${CMAKE_BINARY_DIR}/test-home/runtime
       DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# splitac_check_screenless(TARGET...): stops the configuration when one of these libraries links,
# directly or through another of ours, Qt Gui or Qt Widgets, so the cores stay usable by programs
# without a screen (splitac-ctl, the tools) and no arrow runs from a core to a screen.
function(splitac_check_screenless)
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    set(pending ${target})
    set(seen "")
    while(pending)
      list(POP_FRONT pending current)
      if(current IN_LIST seen OR NOT TARGET ${current})
        continue()
      endif()
      list(APPEND seen ${current})
      get_target_property(aliased ${current} ALIASED_TARGET)
      if(aliased)
        set(current ${aliased})
      endif()
      if(current MATCHES "^Qt6::(Gui|Widgets)$" OR current MATCHES "^Qt::(Gui|Widgets)$")
        message(FATAL_ERROR "${target} must not link Qt Gui or Widgets, but reaches ${current}")
      endif()
      if(NOT current MATCHES "^splitac_")
        continue()
      endif()
      get_target_property(links ${current} LINK_LIBRARIES)
      if(links)
        list(APPEND pending ${links})
      endif()
    endwhile()
  endforeach()
endfunction()
