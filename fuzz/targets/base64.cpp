// Base64 of the scrambling scheme: any text decodes; any bytes encode (padded or not) and
// decode back to themselves; a decoded text encodes and decodes to the same bytes.
#include "util/base64.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  std::string_view input = fuzz::AsText(data, size);

  std::string decoded = Base64Decode(input);
  fuzz::Require(decoded.size() <= input.size() * 3 / 4 + 2, "decoding never grows the text");
  fuzz::Require(Base64Decode(Base64Encode(decoded)) == decoded, "decoded bytes survive encoding");

  for (bool pad : {true, false}) {
    std::string encoded = Base64Encode(input, pad);
    fuzz::Require(Base64Decode(encoded) == input, "encoded bytes decode to themselves");
  }
  return 0;
}
