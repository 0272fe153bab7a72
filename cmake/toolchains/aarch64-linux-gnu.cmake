# Cross-compiles for Linux on 64-bit ARM (aarch64) with Debian's cross
# compiler, against the arm64 builds of the libraries that Debian's multiarch
# installs beside this machine's own (scripts/install-deps.sh arm64). The
# build-time helpers and the tests run under QEMU's user-mode emulator, called
# by name, as the machine may not hand arm64 programs to it on its own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(aarch64_triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${aarch64_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${aarch64_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${aarch64_triplet})

# pkg-config finds the arm64 libraries' descriptions only.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${aarch64_triplet}/pkgconfig:/usr/share/pkgconfig")

find_program(VORTELLINE_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VORTELLINE_QEMU_AARCH64}")
