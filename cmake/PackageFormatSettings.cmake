# Constants that every writer and reader of the title package must share. They are build
# settings so that a title author can rebuild projector and packager with values of their own;
# both sides read them from the one generated header below.
set(KOV_SCRAMBLE_STEP 0x3B CACHE STRING "Scrambling step S (8-bit)")
set(KOV_TEXT_BLOCK_SEED 0xA7 CACHE STRING "Text scrambling block seed A (8-bit)")
set(KOV_TEXT_TAIL_SEED 0x5C CACHE STRING "Text scrambling tail seed B (8-bit)")
set(KOV_BLOB_OFFSET_FILES 0x11 CACHE STRING "Blob scrambling offset of module and embedded files (8-bit)")
set(KOV_BLOB_OFFSET_FORM 0x47 CACHE STRING "Blob scrambling offset of form record blocks (8-bit)")
set(KOV_BLOB_OFFSET_SPLASH 0x83 CACHE STRING "Blob scrambling offset of the splash bitmap (8-bit)")
set(KOV_BLOB_OFFSET_TRAY_ICON 0xC9 CACHE STRING "Blob scrambling offset of the tray icon (8-bit)")
set(KOV_PROTECTED_KEY_TEXT "kovProjectorKey17" CACHE STRING "Key text of protected values (17 ASCII characters)")
set(KOV_PROTECTED_IV "6b6f7620b5e3a01c" CACHE STRING "CBC initialisation vector of protected values (16 hex digits)")

string(LENGTH "${KOV_PROTECTED_KEY_TEXT}" _kov_key_length)
if(NOT _kov_key_length EQUAL 17)
  message(FATAL_ERROR "KOV_PROTECTED_KEY_TEXT must be exactly 17 characters")
endif()
if(NOT KOV_PROTECTED_IV MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "KOV_PROTECTED_IV must be 16 hexadecimal digits")
endif()
string(LENGTH "${KOV_PROTECTED_IV}" _kov_iv_length)
if(NOT _kov_iv_length EQUAL 16)
  message(FATAL_ERROR "KOV_PROTECTED_IV must be 16 hexadecimal digits")
endif()
# The IV as a C initialiser list of 8 bytes.
set(KOV_PROTECTED_IV_BYTES "")
foreach(_i RANGE 0 14 2)
  string(SUBSTRING "${KOV_PROTECTED_IV}" ${_i} 2 _byte)
  string(APPEND KOV_PROTECTED_IV_BYTES "0x${_byte}, ")
endforeach()

configure_file(${CMAKE_CURRENT_LIST_DIR}/format_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/kov/format_settings.h @ONLY)
