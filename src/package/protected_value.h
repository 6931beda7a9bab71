// A short text kept enciphered in memory (secure and global variables of a title).
// Plain form: UTF-16LE code units, one zero unit, zero padding to a multiple of 8 bytes;
// enciphered with Blowfish-CBC under a key derived from the build's key text (SHA-384, hex).
#pragma once
#include <string>

#include "bytes.h"

namespace kov {

class ProtectedValue {
 public:
  ProtectedValue() = default;
  virtual ~ProtectedValue() = default;
  ProtectedValue(const ProtectedValue&) = default;
  ProtectedValue& operator=(const ProtectedValue&) = default;
  ProtectedValue(ProtectedValue&&) noexcept = default;
  ProtectedValue& operator=(ProtectedValue&&) noexcept = default;

  // Replaces the value by the enciphered text; an empty text leaves the value unchanged.
  void setText(const std::u16string& text);
  // The deciphered text; empty for an empty value or cipher bytes not a multiple of 8.
  std::u16string text() const;

  // Keeps already enciphered bytes as they are (kind-1 values of a package).
  void setCipherBytes(Bytes cipher) { cipher_ = std::move(cipher); }
  const Bytes& cipherBytes() const { return cipher_; }
  bool empty() const { return cipher_.empty(); }

 private:
  Bytes cipher_;
};

}  // namespace kov
