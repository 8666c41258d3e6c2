#include "library.h"

#include <dlfcn.h>

#include <cstring>

namespace tarnvex::bench {

namespace {

template <typename Fn>
bool Resolve(void* library, const char* symbol, Fn* fn, std::string* error) {
  void* address = dlsym(library, symbol);
  if (address == nullptr) {
    *error = std::string(symbol) + " not found: " + dlerror();
    return false;
  }
  // dlsym hands back an object pointer; copying its bytes makes it a
  // function pointer without a conditionally-supported cast.
  std::memcpy(fn, &address, sizeof(*fn));
  return true;
}

}  // namespace

bool LoadExports(const std::string& name, Exports* exports, std::string* error) {
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    *error = "cannot load " + name + ": " + dlerror();
    return false;
  }
  // The library stays loaded for the life of the process.
  return Resolve(library, "OrderPrice", &exports->orderPrice, error) &&
         Resolve(library, "CalcProfit", &exports->calcProfit, error) &&
         Resolve(library, "IsSafe", &exports->isSafe, error) &&
         Resolve(library, "ManageProfit", &exports->manageProfit, error) &&
         Resolve(library, "StealthMode", &exports->stealthMode, error) &&
         Resolve(library, "SafeMode", &exports->safeMode, error);
}

}  // namespace tarnvex::bench
