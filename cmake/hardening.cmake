# The hardening Debian's dpkg-buildflags gives its packages (hardening=+all), for every program
# and test: both programs may run with the right to do port I/O, so they should be the hardest
# binaries on the system, not the softest.
#
#   -fstack-protector-strong          canaries in every function with an array or a local
#                                     whose address is taken
#   -D_FORTIFY_SOURCE=2               checked string and memory functions; needs optimisation,
#                                     so only in optimised builds (glibc warns otherwise)
#   -Wformat -Werror=format-security  no format string that is not a literal
#   PIE, -z relro, -z now             (ELF) randomised load address, relocations read-only
#                                     once resolved, and all resolved at start
#
# The MinGW builds get what PE and MinGW-w64 support: the first three (the stack protector and
# the checked functions come from libssp, linked statically) and a randomisable image that keeps
# data from being run (--dynamicbase, --nxcompat). Windows before Vista ignores both flags.
option(HARDENING "Build with the hardening flags of Debian's packages" ON)
# The sanitizers check memory themselves and want the unchecked functions (their interceptors
# know those); the asan preset turns this off.
option(HARDENING_FORTIFY "Use _FORTIFY_SOURCE=2 in optimised builds (with HARDENING)" ON)

if(HARDENING)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # At the link too: that is what brings libssp in where the C library lacks the guard (MinGW).
  add_link_options(-fstack-protector-strong)
  if(HARDENING_FORTIFY)
    # Not redefined where a toolchain already defines it (Ubuntu's compilers do).
    add_compile_options(
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>
      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  endif()
  if(WIN32)
    add_link_options(-Wl,--dynamicbase -Wl,--nxcompat)
  else()
    # Executables and the static libraries linked into them are position-independent as a
    # whole; the toolkit's own interface adds -fPIC where it wants it.
    add_compile_options(-fPIE)
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-pie>
                     -Wl,-z,relro -Wl,-z,now)
  endif()
endif()
