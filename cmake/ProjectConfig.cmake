# One compile configuration for every target, and one helper per kind of test.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

add_library(quorvel_compile_config INTERFACE)
target_compile_features(quorvel_compile_config INTERFACE cxx_std_20)
target_compile_options(quorvel_compile_config INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(quorvel_compile_config INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)

# Sanitizers for the whole tree: -DQUORVEL_SANITIZE=address,undefined or =thread
set(QUORVEL_SANITIZE "" CACHE STRING "Sanitizers to build with (comma-separated)")
if(QUORVEL_SANITIZE)
  add_compile_options(-fsanitize=${QUORVEL_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QUORVEL_SANITIZE})
endif()

# Tests get a throwaway home, a fixed locale and no display.
function(quorvel_test_environment name)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  # The runtime folder must exist and be private, or Qt complains and falls back.
  file(MAKE_DIRECTORY ${home}/run)
  file(CHMOD ${home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_RUNTIME_DIR=${home}/run;LC_ALL=C.UTF-8;LANG=C.UTF-8;QT_QPA_PLATFORM=offscreen;PATH=${CMAKE_SOURCE_DIR}/tests/fakebin:$ENV{PATH}"
    TIMEOUT 300)
endfunction()

# add_core_test(name SOURCES... [LABELS ...]): a GoogleTest executable on the core only.
function(add_core_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE quorvel_core GTest::gtest GTest::gtest_main quorvel_compile_config)
  add_test(NAME ${name} COMMAND ${name})
  quorvel_test_environment(${name})
  set_tests_properties(${name} PROPERTIES LABELS "core;${T_LABELS}")
endfunction()

# add_gui_test(name SOURCES...): a QtTest executable driving the real widgets offscreen.
function(add_gui_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE quorvel_gui Qt6::Test quorvel_compile_config)
  add_test(NAME ${name} COMMAND ${name})
  quorvel_test_environment(${name})
  set_tests_properties(${name} PROPERTIES LABELS "gui;${T_LABELS}")
endfunction()
