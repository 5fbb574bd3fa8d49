/*
 * Builds INPUT records and hands them to the system through Send. A key press with its modifiers,
 * or a whole text, goes in as one batch, so no other input can fall between its events. Mouse
 * events go in singly, each followed by Send's pause, so the program sees separate moves and
 * button changes.
 */
#include "tests/gui/support/user_input.h"

namespace vorlent::test {

namespace {

void Send(std::vector<INPUT> inputs) {
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Sleep(30);  // lets the program take the input before the next step
}

INPUT Key(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

INPUT Mouse(DWORD flags, POINT at) {
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute positions are given in 0..65535 across the primary screen.
    input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    // On 1080 lines, y = 1079 becomes 65535: dividing by the size less one lets the last pixel
    // reach the end.
    input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    // Button events carry MOVE too, or their position would be ignored.
    input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    return input;
}

}  // namespace

void PressKey(WORD key, const std::vector<WORD>& modifiers) {
    std::vector<INPUT> inputs;
    for (WORD modifier : modifiers) inputs.push_back(Key(modifier, false));
    inputs.push_back(Key(key, false));
    inputs.push_back(Key(key, true));
    for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
        inputs.push_back(Key(*modifier, true));
    }
    Send(inputs);
}

void TypeText(const std::wstring& text) {
    std::vector<INPUT> inputs;
    for (wchar_t c : text) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        // A UTF-16 unit instead of a key, so the keyboard layout plays no part.
        down.ki.wScan = c;
        down.ki.dwFlags = KEYEVENTF_UNICODE;
        INPUT up = down;
        up.ki.dwFlags |= KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    Send(inputs);
}

void ClickAt(POINT at) {
    Send({Mouse(0, at)});
    Send({Mouse(MOUSEEVENTF_LEFTDOWN, at)});
    Send({Mouse(MOUSEEVENTF_LEFTUP, at)});
}

void DragMouse(POINT from, POINT to) {
    Send({Mouse(0, from)});
    Send({Mouse(MOUSEEVENTF_LEFTDOWN, from)});
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        // Multiplying first keeps short drags exact: from 100 to 107 gives 100, 101, 102 and ends
        // on 107.
        POINT at{from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps};
        Send({Mouse(0, at)});
    }
    Send({Mouse(MOUSEEVENTF_LEFTUP, to)});
}

POINT CentreOf(const RECT& rect) {
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

}  // namespace vorlent::test
