#pragma once
// Ports as discovery reports them, for the port box's tests.
#include <string>

#include "serial/PortInfo.h"

namespace dtu::test {

inline TPortInfo Usb(const std::string& name, const std::string& product) {
  TPortInfo p;
  p.Name = name;
  p.Path = "/dev/" + name;
  p.VendorId = "1a86";
  p.ProductId = "7523";
  p.Product = product;
  return p;
}

inline TPortInfo Uart(const std::string& name) {
  TPortInfo p;
  p.Name = name;
  p.Path = "/dev/" + name;
  p.Driver = "serial8250";
  p.Bus = "platform";
  return p;
}

}  // namespace dtu::test
