# Outside libraries. Natively they come from Debian's -dev packages; for the Windows build from
# MinGW packages and the cross-built prefix made by scripts/build-deps.sh (KOV_DEPS_PREFIX).

if(WIN32)
  set(ZLIB_USE_STATIC_LIBS ON)
  if(NOT KOV_DEPS_PREFIX AND DEFINED ENV{KOV_DEPS_PREFIX})
    set(KOV_DEPS_PREFIX "$ENV{KOV_DEPS_PREFIX}")
  endif()
  if(NOT KOV_DEPS_PREFIX OR NOT EXISTS "${KOV_DEPS_PREFIX}/lib/libcrypto.a")
    message(FATAL_ERROR "KOV_DEPS_PREFIX must name the prefix made by scripts/build-deps.sh")
  endif()
  set(KOV_DEPS_PREFIX "${KOV_DEPS_PREFIX}" CACHE PATH "Cross-built dependency prefix")
  list(APPEND CMAKE_FIND_ROOT_PATH "${KOV_DEPS_PREFIX}")
  set(OPENSSL_ROOT_DIR "${KOV_DEPS_PREFIX}")
  set(OPENSSL_USE_STATIC_LIBS ON)
  set(KOV_HEADER_ONLY_INCLUDE "${KOV_DEPS_PREFIX}/include")
else()
  set(KOV_HEADER_ONLY_INCLUDE "/usr/include")
endif()

find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

# Header-only libraries: JSON (manifests, inspect output) and CLI11 (command lines).
add_library(kov_json INTERFACE)
target_include_directories(kov_json SYSTEM INTERFACE "${KOV_HEADER_ONLY_INCLUDE}")
add_library(kov_cli INTERFACE)
target_include_directories(kov_cli SYSTEM INTERFACE "${KOV_HEADER_ONLY_INCLUDE}")

if(WIN32)
  add_library(kov_freeimage STATIC IMPORTED GLOBAL)
  set_target_properties(kov_freeimage PROPERTIES
    IMPORTED_LOCATION "${KOV_DEPS_PREFIX}/lib/libFreeImage.a"
    INTERFACE_INCLUDE_DIRECTORIES "${KOV_DEPS_PREFIX}/include"
    INTERFACE_COMPILE_DEFINITIONS FREEIMAGE_LIB
    INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
  if(OPENSSL_CRYPTO_LIBRARY)
    # Static libcrypto on Windows needs these system libraries.
    set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 advapi32 user32)
  endif()
  # GoogleTest from Debian's sources, built with MinGW.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
  if(KOV_BENCH)
    find_package(benchmark REQUIRED)
  endif()
endif()
