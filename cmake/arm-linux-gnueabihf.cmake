# 32-bit ARM with hardware floating point (armhf: Raspberry Pi OS 32-bit):
# cmake --toolchain cmake/arm-linux-gnueabihf.cmake
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PIP_RUSH_TRIPLET arm-linux-gnueabihf)
set(PIP_RUSH_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
# GCC notes every std::vector<double> iterator passed by value that GCC 7.1 passed otherwise:
# nothing of the door crosses a library built with a compiler that old.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
