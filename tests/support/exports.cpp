/*
 * Loads the shared library at run time and turns export names into typed function pointers. Each
 * platform branch wraps its own loader behind the same four functions, so the resolving code is
 * written once. LoadExports opens the library and passes the handle to ResolveExports, which looks
 * up each name through FindExport. Failures travel back as null or false with the reason in the
 * caller's string.
 */
#include "exports.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tarnvex::support {

namespace {

// Function is deduced from the member passed in, so the pointer's type comes from Exports and
// nothing checks it against the library. On a miss the member keeps its old value.
template <typename Function>
bool Resolve(void* library, const char* name, Function* function, std::string* error) {
  void* address = FindExport(library, name);
  if (address == nullptr) {
    *error = std::string(LibraryName()) + " has no export " + name;
    return false;
  }
  // The loader hands back an object pointer; copying its bytes makes it a
  // function pointer without a conditionally-supported cast.
  static_assert(sizeof(*function) == sizeof(address));
  std::memcpy(function, &address, sizeof(*function));
  return true;
}

}  // namespace

#if defined(_WIN32)

const char* LibraryName() { return "Tarnvex.dll"; }

void* OpenLibrary(const std::string& name, std::string* error) {
  HMODULE module = LoadLibraryA(name.c_str());
  if (module == nullptr) {
    *error = "LoadLibrary(\"" + name + "\") failed: error " + std::to_string(GetLastError());
  }
  return reinterpret_cast<void*>(module);
}

// Pointers resolved from the library must not be called once it is unloaded.
void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

void* FindExport(void* library, const char* name) {
  FARPROC address = GetProcAddress(static_cast<HMODULE>(library), name);
  void* pointer = nullptr;
  static_assert(sizeof(pointer) == sizeof(address));
  std::memcpy(&pointer, &address, sizeof(pointer));
  return pointer;
}

#else

const char* LibraryName() { return "libTarnvex.so"; }

void* OpenLibrary(const std::string& name, std::string* error) {
  // RTLD_NOW binds every undefined function now, so an unresolved one fails the load instead of a
  // later call; RTLD_LOCAL keeps the library's symbols out of the global scope.
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    *error = "cannot load " + name + ": " + dlerror();
  }
  return library;
}

void CloseLibrary(void* library) { dlclose(library); }

// The library's own symbols only: RTLD_DEFAULT would find the program's too.
void* FindExport(void* library, const char* name) { return dlsym(library, name); }

#endif

bool ResolveExports(void* library, Exports* exports, std::string* error) {
  // The chain stops at the first failure, so error names that export; members before it are
  // already filled and later ones are untouched.
  return Resolve(library, "OrderPrice", &exports->OrderPrice, error) &&
         Resolve(library, "CalcProfit", &exports->CalcProfit, error) &&
         Resolve(library, "IsSafe", &exports->IsSafe, error) &&
         Resolve(library, "ManageProfit", &exports->ManageProfit, error) &&
         Resolve(library, "StealthMode", &exports->StealthMode, error) &&
         Resolve(library, "SafeMode", &exports->SafeMode, error);
}

bool LoadExports(const std::string& name, Exports* exports, std::string* error) {
  void* library = OpenLibrary(name, error);
  return library != nullptr && ResolveExports(library, exports, error);
}

}  // namespace tarnvex::support
