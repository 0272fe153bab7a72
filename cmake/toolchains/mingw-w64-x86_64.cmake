# Cross-compiles for Windows x64 with Debian's MinGW-w64 GCC (POSIX threads).
#
# VORTELLINE_MINGW_SYSROOT (cache variable or environment) names a folder with
# newer MinGW-w64 headers and import libraries under x86_64-w64-mingw32/, plus
# the static image libraries under lib/ and include/; scripts/fetch-windows-deps.sh
# prepares it. Its headers replace the compiler's own: JUCE's Direct2D and
# UI Automation code needs interfaces that older MinGW-w64 headers lack.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

if(NOT VORTELLINE_MINGW_SYSROOT AND DEFINED ENV{VORTELLINE_MINGW_SYSROOT})
    set(VORTELLINE_MINGW_SYSROOT "$ENV{VORTELLINE_MINGW_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${VORTELLINE_MINGW_SYSROOT}/${mingw_triplet}/include")
    message(FATAL_ERROR "VORTELLINE_MINGW_SYSROOT does not name a prepared folder; run scripts/fetch-windows-deps.sh")
endif()
set(VORTELLINE_MINGW_SYSROOT "${VORTELLINE_MINGW_SYSROOT}" CACHE PATH "Newer MinGW-w64 headers and libraries")
# try_compile projects see this toolchain file but not the cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORTELLINE_MINGW_SYSROOT)

# The compiler's own C library headers sit last in its search list, after its
# C++ headers, whose #include_next must reach the newer ones: so the standard
# list is dropped and rebuilt with the newer folder in the old one's place.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE)
set(c_include_flags "-nostdinc -isystem ${gcc_include} -isystem ${gcc_include}-fixed -isystem ${VORTELLINE_MINGW_SYSROOT}/${mingw_triplet}/include")
set(cxx_include_flags "-nostdinc -isystem ${gcc_include}/c++ -isystem ${gcc_include}/c++/${mingw_triplet} -isystem ${gcc_include}/c++/backward -isystem ${gcc_include} -isystem ${gcc_include}-fixed -isystem ${VORTELLINE_MINGW_SYSROOT}/${mingw_triplet}/include")

set(CMAKE_C_FLAGS_INIT "${c_include_flags} -isystem ${VORTELLINE_MINGW_SYSROOT}/include")
set(CMAKE_CXX_FLAGS_INIT "${cxx_include_flags} -isystem ${VORTELLINE_MINGW_SYSROOT}/include")
set(CMAKE_RC_FLAGS_INIT "-I ${VORTELLINE_MINGW_SYSROOT}/${mingw_triplet}/include")

# Start-up objects and import libraries from the same MinGW-w64 release as the
# headers; everything linked statically, so the module needs no MinGW DLLs.
set(link_flags "-B${VORTELLINE_MINGW_SYSROOT}/${mingw_triplet}/lib/ -L${VORTELLINE_MINGW_SYSROOT}/${mingw_triplet}/lib -L${VORTELLINE_MINGW_SYSROOT}/lib -static")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")

set(CMAKE_FIND_ROOT_PATH "${VORTELLINE_MINGW_SYSROOT}" /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Build-time helpers (JUCE's moduleinfo.json writer) and the tests run under
# Wine, in a prefix of the build's own, without its debug chatter and without
# offering to install Wine's .NET and browser add-ons.
find_program(VORTELLINE_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix" WINEDEBUG=-all
    "WINEDLLOVERRIDES=mscoree,mshtml=" "${VORTELLINE_WINE}")
