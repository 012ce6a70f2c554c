// A static program that asks the name service for a user: the release check must refuse it.
#include <pwd.h>

int main() { return getpwnam("root") != nullptr ? 0 : 1; }
