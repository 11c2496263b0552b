#pragma once
// The component library: its per-thread initialisation, and objects made from a programmatic
// identifier. As on the platform, initialisation is counted per thread and an object can only be
// made on a thread that holds it. Nothing is thrown.

#include <string_view>

#include "platform/regex_automation/automation.h"

using HRESULT = long;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

// Answers S_OK for the thread's first initialisation and S_FALSE for each further one.
HRESULT CoInitialize(void* reserved = nullptr);

// Undoes one initialisation of the calling thread; does nothing on a thread that holds none.
void CoUninitialize();

// A new object of the class registered under `programmatic_identifier` ("VBScript.RegExp" is the
// one class known); an empty reference for any other identifier, and on a thread that has not
// initialised the component library.
ObjectRef create_object(std::u16string_view programmatic_identifier);
