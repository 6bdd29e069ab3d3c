#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/TextCodecPlatform.h"

namespace tbl::cp936 {
namespace {

// Converting many codes in one go must give what one call per code gives,
// or decline (false) and leave the caller to ask code by code. Codes that
// are rejected, that hold the separator byte or convert to it, and
// characters beyond the code page, wherever they stand in the batch.
TEST(PlatformConverterTest, AllAtOnceAsOneByOne) {
  PlatformConverter platform;
  if (!platform.available()) GTEST_SKIP() << "no code page 936 here";

  std::vector<std::string> every;
  for (unsigned b = 0x80; b <= 0xFF; ++b) every.emplace_back(1, static_cast<char>(b));
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0; trail <= 0xFF; ++trail) {
      every.push_back({static_cast<char>(lead), static_cast<char>(trail)});
    }
  }
  std::vector<std::string> odd = every;
  odd.insert(odd.begin() + 500, {"", "A", "\x81\x40\x41", "\n", "\xC3\xFB\n"});
  struct Batch {
    const char* name;
    std::vector<std::string> codes;
    bool mustConvert;  // where the platform converts in batches at all
  };
  const Batch batches[] = {{"every code", every, true}, {"with odd codes", odd, false}};
  for (const Batch& batch : batches) {
    SCOPED_TRACE(batch.name);
    std::vector<std::optional<char32_t>> decoded;
    if (!platform.DecodeEach(batch.codes, &decoded)) {
#ifndef _WIN32
      EXPECT_FALSE(batch.mustConvert);
#endif
      continue;
    }
    ASSERT_EQ(decoded.size(), batch.codes.size());
    for (size_t i = 0; i < batch.codes.size(); ++i) {
      ASSERT_EQ(decoded[i], platform.Decode(batch.codes[i])) << "code " << i;
    }
  }

  std::vector<char32_t> chars = {0x41, 0xD800, 0xDFFF, 0x10000, 0x10FFFF, 0x110000};
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) chars.push_back(c);
  std::vector<char32_t> withLineFeed = chars;
  withLineFeed.insert(withLineFeed.begin() + 300, 0x0A);
  for (const std::vector<char32_t>* batch : {&chars, &withLineFeed}) {
    std::vector<std::optional<std::string>> encoded;
    if (!platform.EncodeEach(*batch, &encoded)) {
#ifndef _WIN32
      EXPECT_NE(batch, &chars);
#endif
      continue;
    }
    ASSERT_EQ(encoded.size(), batch->size());
    for (size_t i = 0; i < batch->size(); ++i) {
      ASSERT_EQ(encoded[i], platform.Encode((*batch)[i]))
          << "U+" << std::hex << static_cast<uint32_t>((*batch)[i]);
    }
  }
}

}  // namespace
}  // namespace tbl::cp936
