// Linked without -static on purpose: it imports the MinGW C++ runtime DLL,
// which the import check must refuse.
#include <iostream>

int main() {
    std::cout << "linked against the runtime DLL\n";
}
