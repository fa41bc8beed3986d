#pragma once
// An event that poll() can wait on together with the port: an eventfd.
namespace dtu {

class TFdEvent {
 public:
  // Throws std::system_error when the descriptor cannot be made.
  TFdEvent();
  ~TFdEvent();
  TFdEvent(const TFdEvent&) = delete;
  TFdEvent& operator=(const TFdEvent&) = delete;

  int Fd() const { return fd_; }
  void Set();           // safe from any thread; stays set until Clear
  void Clear();         // consumes the pending sets
  bool IsSet() const;   // without waiting

 private:
  int fd_ = -1;
};

}  // namespace dtu
