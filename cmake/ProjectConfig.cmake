# One compile configuration for every target, and one helper per kind of test.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()

add_library(quorvel_compile_config INTERFACE)
target_compile_features(quorvel_compile_config INTERFACE cxx_std_20)
# Beyond -Wall -Wextra: a local that hides a member or an outer name, a C cast that may
# silently reinterpret, a polymorphic class deleted through a base without a virtual
# destructor, and an override that hides the base's other overloads.
target_compile_options(quorvel_compile_config INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast
                                                        -Wnon-virtual-dtor -Woverloaded-virtual)
# CI builds with warnings fatal; a warning in our code fails the run.
option(QUORVEL_WERROR "Treat warnings in the program's own code as errors" OFF)
if(QUORVEL_WERROR)
  target_compile_options(quorvel_compile_config INTERFACE -Werror)
endif()
target_compile_definitions(quorvel_compile_config INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)

# The distribution's hardening, as its own packages are built: the stack protector, the
# checked (_chk) forms of the C library's functions, and relocations made read-only and all
# bound at start (BIND_NOW). The flags come from dpkg-buildflags (dpkg-dev) with every
# hardening feature on, its other flags (optimisation, debugging) left to the build type;
# without it, from the same list here. The sanitizers and the fuzzer bring their own
# instrumentation and go without.
option(QUORVEL_HARDENING "Build with the distribution's hardening flags" ON)
set(QUORVEL_HARDENING_PATTERN
    "^-(fstack-protector.*|fstack-clash-protection|fcf-protection.*|D_FORTIFY_SOURCE=.*|Wformat.*|Werror=format-security|Wl,-z,.*)$")
function(quorvel_hardening_flags variable out)
  set(flags "")
  find_program(QUORVEL_DPKG_BUILDFLAGS dpkg-buildflags)
  if(QUORVEL_DPKG_BUILDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${QUORVEL_DPKG_BUILDFLAGS} --get ${variable}
      OUTPUT_VARIABLE given OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(status EQUAL 0)
      separate_arguments(given UNIX_COMMAND "${given}")
      foreach(flag IN LISTS given)
        if(flag MATCHES "${QUORVEL_HARDENING_PATTERN}")
          list(APPEND flags ${flag})
        endif()
      endforeach()
      set(${out} "${flags}" PARENT_SCOPE)
      return()
    endif()
  endif()
  if(variable STREQUAL "CPPFLAGS")
    set(flags -D_FORTIFY_SOURCE=2)
  elseif(variable STREQUAL "CXXFLAGS")
    set(flags -fstack-protector-strong -Wformat -Werror=format-security)
  elseif(variable STREQUAL "LDFLAGS")
    set(flags -Wl,-z,relro -Wl,-z,now)
  endif()
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

# Whether the flags are applied: the install test checks the programs for them only then.
set(QUORVEL_HARDENED OFF)
if(QUORVEL_HARDENING AND NOT QUORVEL_SANITIZE AND NOT QUORVEL_FUZZ)
  set(QUORVEL_HARDENED ON)
  quorvel_hardening_flags(CPPFLAGS hardening_cppflags)
  quorvel_hardening_flags(CXXFLAGS hardening_cxxflags)
  quorvel_hardening_flags(LDFLAGS hardening_ldflags)
  # The checked functions need the optimiser; an unoptimised build would only be warned.
  foreach(flag IN LISTS hardening_cppflags)
    target_compile_options(quorvel_compile_config INTERFACE $<$<NOT:$<CONFIG:Debug>>:${flag}>)
  endforeach()
  target_compile_options(quorvel_compile_config INTERFACE ${hardening_cxxflags})
  target_link_options(quorvel_compile_config INTERFACE ${hardening_ldflags})
  message(STATUS "Hardening: ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags}")
endif()

# Sanitizers for the whole tree: -DQUORVEL_SANITIZE=address,undefined or =thread
set(QUORVEL_SANITIZE "" CACHE STRING "Sanitizers to build with (comma-separated)")
if(QUORVEL_SANITIZE)
  add_compile_options(-fsanitize=${QUORVEL_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QUORVEL_SANITIZE})
endif()

# Fuzzing: every object carries libFuzzer's coverage hooks, and any sanitizer finding ends
# the run, so that the fuzzer sees it as a crash.
if(QUORVEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUORVEL_FUZZ needs clang (CXX=clang++): libFuzzer is part of it")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link -fno-sanitize-recover=all)
endif()

# Tests get a throwaway home, a fixed locale and no display.
function(quorvel_test_environment_list name out)
  set(home ${CMAKE_BINARY_DIR}/test-home/${name})
  # The runtime folder must exist and be private, or Qt complains and falls back.
  file(MAKE_DIRECTORY ${home}/run)
  file(CHMOD ${home}/run DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  # The session bus is one that is not there: no test raises a notification on the desktop
  # that runs it or stores into its keyring; tests that need a bus start their own.
  set(${out} "HOME=${home};DBUS_SESSION_BUS_ADDRESS=unix:path=${home}/run/no-bus;XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_RUNTIME_DIR=${home}/run;LC_ALL=C.UTF-8;LANG=C.UTF-8;QT_QPA_PLATFORM=offscreen;PATH=${CMAKE_SOURCE_DIR}/tests/fakebin:$ENV{PATH}" PARENT_SCOPE)
endfunction()

function(quorvel_test_environment name)
  quorvel_test_environment_list(${name} env)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# add_core_test(name SOURCES... [LABELS ...]): a GoogleTest executable on the core only. Each
# case is a test of its own in ctest, so a failure is named there. A parameterised case is
# named by its row (the suite's name generator), not by GoogleTest's dump of the value: the
# dump can run to hundreds of characters and, holding pointers, differ from run to run.
include(GoogleTest)
function(add_core_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE quorvel_core quorvel_test_support GTest::gtest GTest::gtest_main
                                        quorvel_compile_config)
  gtest_discover_tests(${name} TEST_PREFIX "${name}." NO_PRETTY_VALUES DISCOVERY_MODE PRE_TEST)
  # The discovered cases get their environment and labels from a file ctest reads after
  # discovery: list values do not survive being handed through the discovery step.
  quorvel_test_environment_list(${name} env)
  set(properties ${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake)
  # A case that skipped (it could not set itself up) is reported as skipped, not passed;
  # GoogleTest prints this only for a case that skipped and did not fail.
  file(WRITE ${properties} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${env}]==] TIMEOUT 300 LABELS [==[core;${T_LABELS}]==] SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
endfunction()

# add_gui_test(name SOURCES...): a QtTest executable driving the real widgets offscreen.
function(add_gui_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE quorvel_gui quorvel_test_support Qt6::Test quorvel_compile_config)
  add_test(NAME ${name} COMMAND ${name})
  quorvel_test_environment(${name})
  # A run in which some function skipped (it could not set itself up) and none failed is
  # reported as skipped, not passed.
  set_tests_properties(${name} PROPERTIES LABELS "gui;${T_LABELS}" SKIP_REGULAR_EXPRESSION
                                          "Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped")
endfunction()
