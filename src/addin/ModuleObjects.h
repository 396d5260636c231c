// The count of the module's objects that the host holds (the add-in object, event sinks):
// while any is alive the module must stay loaded (DllCanUnloadNow).
#pragma once

#include <atomic>
#include <cstdint>

inline std::atomic<int32_t> g_moduleObjects{0};
