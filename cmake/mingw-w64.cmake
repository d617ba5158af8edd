# Cross build for 64-bit Windows with Debian's MinGW-w64 compilers; test
# programs run under Wine through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)

# The toolchain and its test programs are archived and linked with LLVM's
# tools when they are installed (see mingw-lld/collect2): GNU ar and ld spend
# minutes on each library and program of this size, LLVM's a second or two.
find_program(VYR_MINGW_LLD ld.lld)
find_program(VYR_MINGW_LLVM_AR llvm-ar)
find_program(VYR_MINGW_LLVM_RANLIB llvm-ranlib)
if(VYR_MINGW_LLD AND VYR_MINGW_LLVM_AR AND VYR_MINGW_LLVM_RANLIB)
  set(CMAKE_AR ${VYR_MINGW_LLVM_AR})
  set(CMAKE_RANLIB ${VYR_MINGW_LLVM_RANLIB})
  foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-B${CMAKE_CURRENT_LIST_DIR}/mingw-lld/")
  endforeach()
endif()
