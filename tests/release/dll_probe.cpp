// A C++ program linked to mingw-w64's runtime DLLs, for the check of the Windows programs.
#include <iostream>

int main() { std::cout << "probe\n"; }
