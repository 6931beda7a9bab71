// The two reversible byte-scrambling rules of the title package. Scrambling and unscrambling are
// the same operation; the constants come from the shared format settings.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kov {

// Which group of stored blocks a blob belongs to; each group has its own offset.
enum class BlobGroup : std::uint8_t { Files, Form, Splash, TrayIcon };

std::uint8_t blobGroupOffset(BlobGroup group);

// Text rule: block pass over bytes 513*j (j < n/512; indexes at or past the end are skipped),
// tail pass over the last n mod 512 bytes.
void scrambleText(std::uint8_t* bytes, std::size_t size);

// Blob rule: byte i is XORed with the low 8 bits of i*S + n + C(group).
std::uint8_t blobMask(std::size_t index, std::size_t size, BlobGroup group);
void scrambleBlob(std::uint8_t* bytes, std::size_t size, BlobGroup group);

}  // namespace kov
