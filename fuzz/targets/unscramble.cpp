// The unscramble pair: any text unscrambles (addresses and issued passwords) under any scheme
// a deployment may hold; what the scramble pair makes unscrambles back to the original.
// Input: one byte choosing the scheme (0: the example deployment's; else blocks taken from the
// next seven bytes, 1-64, and the pad from the eighth, 0-64), then the text.
#include "support/fuzz_support.h"
#include "util/scramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::InputParts parts(data, size);
  ScrambleScheme scheme = fuzz::ExampleDeployment().scramble;
  if (parts.Byte() != 0) {
    for (int& block : scheme.addressBlocks) block = parts.Byte() % 64 + 1;
    for (int& block : scheme.passwordBlocks) block = parts.Byte() % 64 + 1;
    scheme.passwordPad = parts.Byte() % 65;
  }
  std::string text = parts.Next();
  std::string padText = parts.Next();

  UnscrambleAddress(text, scheme);
  UnscramblePassword(text, scheme);

  fuzz::Require(UnscrambleAddress(ScrambleAddress(text, scheme), scheme) == text,
                "a scrambled address unscrambles to itself");
  fuzz::Require(UnscramblePassword(ScramblePassword(text, scheme, padText), scheme) == text,
                "a scrambled password unscrambles to itself");
  for (int k : {0, 1, 3, 64, static_cast<int>(text.size())})
    fuzz::Require(ExchangeBlocks(UnexchangeBlocks(text, k), k) == text,
                  "exchanging undoes the inverse exchange");
  return 0;
}
