// Runs the window tests. Without a window manager (a bare X server) Wine
// would draw no frames around windows, so there would be no edge to drag and
// no caption to show; Wine is told to draw them itself.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

void LetWineDrawWindowFrames() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    const wchar_t no[] = L"N";
    RegSetValueExW(key, L"Decorated", 0, REG_SZ, reinterpret_cast<const BYTE*>(no), sizeof no);
    RegCloseKey(key);
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    LetWineDrawWindowFrames();
    return RUN_ALL_TESTS();
}
