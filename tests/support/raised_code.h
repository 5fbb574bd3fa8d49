// The file error an operation raises, for tests that expect a code.
#pragma once

#include <functional>
#include <string>

#include "platform/exceptions.h"

namespace vorlent::test {

// Runs `operation` and returns the code of the file error it raised (0 when
// none); `message`, when given, receives the text the user would see.
inline int CodeRaisedBy(const std::function<void()>& operation, std::string* message = nullptr) {
    try {
        operation();
    } catch (const EInOutError& error) {
        if (message) *message = MessageForDisplay(error.Message());
        return error.Code();
    }
    return 0;
}

}  // namespace vorlent::test
