// Polling for what another program does in its own time.
#pragma once

#include <windows.h>

namespace vorlent::test {

constexpr DWORD kPatience = 10000;  // ms: generous, Wine on a busy machine is slow

// Calls `condition` until it holds or `milliseconds` have passed; returns
// whether it held.
template <class Condition>
bool WaitUntil(Condition condition, DWORD milliseconds = kPatience) {
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (;;) {
        if (condition()) return true;
        if (GetTickCount64() >= deadline) return false;
        Sleep(20);
    }
}

}  // namespace vorlent::test
