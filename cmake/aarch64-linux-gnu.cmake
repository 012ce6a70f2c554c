# 64-bit ARM (arm64: Raspberry Pi OS 64-bit, ARM servers): cmake --toolchain cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PIP_RUSH_TRIPLET aarch64-linux-gnu)
set(PIP_RUSH_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-debian.cmake)
