// The deployment file: any text is either refused with a message naming the key, or gives
// settings whose values have the shapes the rest of the program relies on.
#include "protocol/deployment.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  Deployment deployment;
  // Only a DeploymentError counts as a refusal; any other exception leaves the target and ends the
  // run like a crash.
  try {
    // The name given here is the one that every refusal message must begin with, followed by a
    // colon and a space.
    deployment = ParseDeployment(std::string(fuzz::AsText(data, size)), "deploy.ini");
  } catch (const DeploymentError& error) {
    fuzz::Require(std::string_view(error.what()).starts_with("deploy.ini: "),
                  "a refusal names the file");
    return 0;
  }
  for (const std::string* host : {&deployment.primaryCheckHost, &deployment.fallbackServiceHost,
                                  &deployment.accountHost, &deployment.bannerHost})
    fuzz::Require(IsHostAndPort(*host), "hosts are host:port");
  // Block sizes must lie in 1..64, while the pad checked below may also be 0, so a zero block
  // fails where a zero pad passes.
  for (int block : deployment.scramble.addressBlocks)
    fuzz::Require(block >= 1 && block <= 64, "address blocks in range");
  for (int block : deployment.scramble.passwordBlocks)
    fuzz::Require(block >= 1 && block <= 64, "password blocks in range");
  fuzz::Require(deployment.scramble.passwordPad >= 0 && deployment.scramble.passwordPad <= 64,
                "pad in range");
  fuzz::Require(deployment.viewStrDrop >= 0 && deployment.viewStrDrop <= 31, "drop in range");
  // The four tokens, the prefix and the check digits must each have exactly the length required,
  // whatever the text held.
  fuzz::Require(deployment.tokenT.size() == 32 && deployment.separatorS1.size() == 32 &&
                    deployment.separatorS2.size() == 32 && deployment.tokenE.size() == 32,
                "tokens of 32 characters");
  fuzz::Require(deployment.prefixP.size() == 10, "prefix of 10 characters");
  fuzz::Require(deployment.checkDigitsC.size() == 3, "3 check digits");
  return 0;
}
