# 64-bit PC (x86-64), the build machine's own kind on a PC: cmake --toolchain cmake/x86_64-linux-gnu.cmake
# The same settings as the cross toolchains, so that every release is built one way; the
# programs run natively.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PIP_RUSH_TRIPLET x86_64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
