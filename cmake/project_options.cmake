# Compiler settings shared by every target of the project.

if(FENLOWE_SANITIZE)
  set(sanitize_flags -fsanitize=${FENLOWE_SANITIZE} -fno-omit-frame-pointer -g)
  if(FENLOWE_SANITIZE MATCHES "undefined")
    list(APPEND sanitize_flags -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${sanitize_flags})
  add_link_options(-fsanitize=${FENLOWE_SANITIZE})
else()
  # The hardening Debian builds its own packages with: checked buffer routines where the
  # optimiser knows the sizes (only with optimisation, or glibc warns), and relocations resolved
  # and made read-only before the program runs.
  add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro,-z,now)
endif()

# Warnings, and errors when FENLOWE_WARNINGS_AS_ERRORS is on, concern the project's own code only,
# never the libraries it includes.
function(fenlowe_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(FENLOWE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC 12, optimising, reports overlapping copies inside libstdc++'s own string concatenation
  # that cannot happen; the release build must not fail on them.
  target_compile_options(${target} PRIVATE
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
endfunction()

find_package(GTest REQUIRED)
include(GoogleTest)

# Every test has a time limit, so a hang fails by name instead of holding the run up. A test that
# needs longer says so beside its definition.
set(FENLOWE_TEST_TIMEOUT 120)

# One GoogleTest executable; each of its tests becomes a CTest test, found when the tests run.
# TIMEOUT, in seconds, is the limit of each of its tests.
function(fenlowe_add_test name)
  cmake_parse_arguments(arg "" "TIMEOUT" "SOURCES;LIBRARIES;LABELS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  fenlowe_target_options(${name})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} test_main)
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT ${FENLOWE_TEST_TIMEOUT})
  endif()
  set(properties PROPERTIES TIMEOUT ${arg_TIMEOUT})
  if(arg_LABELS)
    list(APPEND properties LABELS "${arg_LABELS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${properties})
endfunction()
