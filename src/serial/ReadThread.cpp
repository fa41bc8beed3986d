#include "serial/ReadThread.h"

#include <exception>
#include <string>

namespace dtu {

void TReadThread::Start() { thread_ = std::thread([this] { Run(); }); }

void TReadThread::Join() {
  if (thread_.joinable()) thread_.join();
}

void TReadThread::Run() {
  PrepareThread();
  try {
    Body();
  } catch (const std::exception& e) {
    events_.RequestHangup(std::string("receive: ") + e.what());
  }
}

}  // namespace dtu
