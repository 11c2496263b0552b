#pragma once
// The process's cookie store: one for the whole process, kept in memory and shared by every
// thread's requests.

#include <curl/curl.h>

// The libcurl share that holds the store. It lives as long as the process: a request on a thread
// that outlives the main routine may still use it.
CURLSH* process_cookie_store();
