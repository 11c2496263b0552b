#include "platform/regex_automation/component_library.h"

#include <new>

#include "platform/regex_automation/regexp_component.h"

namespace {

thread_local int initialisation_count = 0;

}  // namespace

HRESULT CoInitialize(void*) {
  return initialisation_count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (initialisation_count > 0) --initialisation_count;
}

// Running out of memory on a huge subject is the one exception the objects may meet; like any
// other failure it fails the call.
ObjectRef create_object(std::u16string_view programmatic_identifier) {
  if (initialisation_count == 0) return nullptr;
  if (!same_name(programmatic_identifier, u"VBScript.RegExp")) return nullptr;
  try {
    return create_regexp_object();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
