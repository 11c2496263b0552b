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
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  fenlowe_folder_view(view ${folder})
  target_include_directories(${target} PUBLIC ${view})
endfunction()

# Includes are written from the repository's root ("text/code_pages.h"), yet a target may include
# only the headers of its own folder and of the libraries it links. So a target does not export the
# root: it exports a view of the tree that holds its folder alone, and an include of a folder it
# does not link fails to compile. Sets `out` to the view's root.
function(fenlowe_folder_view out folder)
  string(REPLACE "/" "+" view_name ${folder})
  set(view ${CMAKE_BINARY_DIR}/folder-views/${view_name})
  fenlowe_link_into_view(${view} ${folder})
  set(${out} ${view} PARENT_SCOPE)
endfunction()

# Puts `path` (a folder or a file, from the repository's root) into the view rooted at `view`.
function(fenlowe_link_into_view view path)
  if(NOT EXISTS ${view}/${path})
    get_filename_component(parent ${view}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC COPY_ON_ERROR)
  endif()
endfunction()

# An interface library `target` offering only the named headers (paths from the repository's
# root), for headers that depend on nothing and may be used from any folder.
function(fenlowe_header_library target)
  add_library(${target} INTERFACE)
  set(view ${CMAKE_BINARY_DIR}/folder-views/${target})
  foreach(header ${ARGN})
    fenlowe_link_into_view(${view} ${header})
  endforeach()
  target_include_directories(${target} INTERFACE ${view})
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
