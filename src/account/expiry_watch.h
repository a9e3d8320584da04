#pragma once
namespace tarvo {

// The check, while a link is up, that the account has not expired.
class ExpiryWatch {
 public:
  virtual ~ExpiryWatch() = default;
  virtual void StartExpiryCheck() = 0;
  virtual void StopExpiryCheck() = 0;
};

}  // namespace tarvo
