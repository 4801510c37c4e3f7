# SPDX-License-Identifier: GPL-3.0-or-later
# Warning and sanitizer settings shared by every target of the project.

function(orvi_target_defaults target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
                                             -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast
                                             -Woverloaded-virtual)
    # GCC 12 at -O3 takes std::string's operator+ on a literal for overlapping copies, a known false
    # report: dozens of -Wrestrict warnings in an optimised build, none about the code itself.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
    if(ORVI_WERROR)
      target_compile_options(${target} PRIVATE -Werror)
    endif()
  endif()
endfunction()

if(ORVI_SANITIZE)
  add_compile_options(-fsanitize=${ORVI_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${ORVI_SANITIZE})
endif()

# The hardening that Debian's packages carry: position-independent executables, read-only relocations
# bound at start, fortified library calls, stack protection and stack clash protection. Not with the sanitizers, which bring
# their own checks; the fortified calls only where the code is optimised, which they need.
if(UNIX AND NOT APPLE AND NOT ORVI_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
  add_compile_options(-fstack-protector-strong -fstack-clash-protection
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
