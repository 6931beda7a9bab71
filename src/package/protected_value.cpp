// The low-level Blowfish API is deprecated in OpenSSL 3 but kept in its default build; it is the
// one interface that takes a key of any length and applies the standard key schedule to it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "protected_value.h"

#include <kov/format_settings.h>
#include <openssl/blowfish.h>
#include <openssl/crypto.h>
#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>

namespace kov {

namespace {

constexpr std::size_t kBlockSize = 8;
constexpr std::size_t kKeyTextLength = sizeof(format::kProtectedKeyText) - 1;
static_assert(kKeyTextLength == 17);
static_assert(sizeof(format::kProtectedIv) == kBlockSize);
// BF_cbc_encrypt takes the length as a long, which is 32 bits on Windows.
constexpr std::size_t kMaxCipherSize =
    std::min<std::size_t>(std::numeric_limits<long>::max(), std::numeric_limits<std::size_t>::max()) /
    kBlockSize * kBlockSize;

// Blowfish key schedule derived from the key text: the SHA-384 digest written as 96 lowercase
// hex digits plus a terminating zero byte. Wiped when it goes out of scope.
class KeySchedule {
 public:
  KeySchedule() {
    std::array<unsigned char, SHA384_DIGEST_LENGTH> digest{};
    SHA384(reinterpret_cast<const unsigned char*>(format::kProtectedKeyText), kKeyTextLength,
           digest.data());
    std::array<unsigned char, 2 * SHA384_DIGEST_LENGTH + 1> material{};
    constexpr char kHexDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < digest.size(); ++i) {
      material[2 * i] = kHexDigits[digest[i] >> 4];
      material[2 * i + 1] = kHexDigits[digest[i] & 0x0F];
    }
    BF_set_key(&key_, static_cast<int>(material.size()), material.data());
    OPENSSL_cleanse(digest.data(), digest.size());
    OPENSSL_cleanse(material.data(), material.size());
  }
  ~KeySchedule() { OPENSSL_cleanse(&key_, sizeof key_); }
  KeySchedule(const KeySchedule&) = delete;
  KeySchedule& operator=(const KeySchedule&) = delete;

  // CBC over whole blocks, in place.
  void apply(std::uint8_t* bytes, std::size_t size, int direction) const {
    std::array<unsigned char, kBlockSize> iv{};
    std::copy(std::begin(format::kProtectedIv), std::end(format::kProtectedIv), iv.begin());
    BF_cbc_encrypt(bytes, bytes, static_cast<long>(size), &key_, iv.data(), direction);
  }

 private:
  BF_KEY key_{};
};

}  // namespace

void ProtectedValue::setText(const std::u16string& text) {
  if (text.empty()) return;
  cipher_.clear();
  cipher_.shrink_to_fit();
  if (text.size() >= kMaxCipherSize / 2 - kBlockSize) return;
  const std::size_t plainSize = 2 * (text.size() + 1);
  const std::size_t size = (plainSize + kBlockSize - 1) / kBlockSize * kBlockSize;
  try {
    Bytes buffer(size, 0);
    for (std::size_t i = 0; i < text.size(); ++i) {
      buffer[2 * i] = static_cast<std::uint8_t>(text[i] & 0xFF);
      buffer[2 * i + 1] = static_cast<std::uint8_t>(text[i] >> 8);
    }
    KeySchedule().apply(buffer.data(), buffer.size(), BF_ENCRYPT);
    cipher_ = std::move(buffer);
  } catch (const std::bad_alloc&) {
  }
}

std::u16string ProtectedValue::text() const {
  if (cipher_.empty() || cipher_.size() % kBlockSize != 0) return {};
  if (cipher_.size() > kMaxCipherSize) return {};
  try {
    Bytes plain = cipher_;
    KeySchedule().apply(plain.data(), plain.size(), BF_DECRYPT);
    std::u16string text;
    for (std::size_t i = 0; i + 1 < plain.size(); i += 2) {
      const auto unit = static_cast<char16_t>(plain[i] | (plain[i + 1] << 8));
      if (unit == 0) break;
      text.push_back(unit);
    }
    OPENSSL_cleanse(plain.data(), plain.size());
    return text;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace kov
