# fetch_text on large pages next to a libcurl program that keeps the body in memory and the curl
# command line tool writing to /dev/null; see http_bench.cpp.
find_package(CURL REQUIRED)
add_executable(curl_memory_fetch ${CMAKE_CURRENT_LIST_DIR}/curl_memory_fetch.cpp)
fenlowe_target_options(curl_memory_fetch)
target_link_libraries(curl_memory_fetch PRIVATE CURL::libcurl)

add_executable(http_bench ${CMAKE_CURRENT_LIST_DIR}/http_bench.cpp)
fenlowe_target_options(http_bench)
target_link_libraries(http_bench PRIVATE web test_support)
target_compile_definitions(http_bench PRIVATE
  FENLOWE_CURL_MEMORY_FETCH="$<TARGET_FILE:curl_memory_fetch>")
add_dependencies(http_bench curl_memory_fetch)
