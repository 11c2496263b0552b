/*
 * Builds, on first use, one process-wide libcurl share for cookies, with one mutex per kind of
 * shared data, which libcurl takes and releases through the two callbacks.
 */
#include "platform/http_service/cookie_store.h"

#include <array>
#include <mutex>

#include "platform/threads/program_end.h"

namespace {

struct CookieStore {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes;
};

// The user data is the store, and each kind of data locks only its own mutex.
void lock(CURL*, curl_lock_data data, curl_lock_access, void* store) {
  static_cast<CookieStore*>(store)->mutexes[data].lock();
}

void unlock(CURL*, curl_lock_data data, void* store) {
  static_cast<CookieStore*>(store)->mutexes[data].unlock();
}

CookieStore* new_cookie_store() {
  // Never destroyed, so the share and its mutexes outlive static destruction.
  CookieStore* store = &never_destroyed<CookieStore>();
  store->share = curl_share_init();
  curl_share_setopt(store->share, CURLSHOPT_USERDATA, store);
  curl_share_setopt(store->share, CURLSHOPT_LOCKFUNC, lock);
  curl_share_setopt(store->share, CURLSHOPT_UNLOCKFUNC, unlock);
  curl_share_setopt(store->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  return store;
}

}  // namespace

CURLSH* process_cookie_store() {
  static CookieStore* const store = new_cookie_store();
  return store->share;
}
