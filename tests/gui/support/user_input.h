// Keys and mouse as a person uses them, through the system's input queue:
// they reach whichever window is in front and has the focus.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace vorlent::test {

// Presses and releases `key` while holding `modifiers` (VK_SHIFT,
// VK_CONTROL, VK_MENU).
void PressKey(WORD key, const std::vector<WORD>& modifiers = {});
// Types `text` character by character.
void TypeText(const std::wstring& text);
// Left click at a screen position.
void ClickAt(POINT at);
// Holds the left button down at `from`, moves in steps to `to`, releases.
void DragMouse(POINT from, POINT to);

POINT CentreOf(const RECT& rect);

}  // namespace vorlent::test
