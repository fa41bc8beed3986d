// dtuctl ports: the table for people and every field for scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/PortsCommand.h"

namespace dtu::cli::test {
namespace {

// One platform UART with only driver and bus set, and one USB adapter with every field set. The
// quotes in Product exercise escaping in both the table and the JSON.
std::vector<TPortInfo> SomePorts() {
  TPortInfo uart;
  uart.Path = "/dev/ttyS0";
  uart.Name = "ttyS0";
  uart.Driver = "serial8250";
  uart.Bus = "platform";
  TPortInfo usb;
  usb.Path = "/dev/ttyUSB0";
  usb.Name = "ttyUSB0";
  usb.ById = "/dev/serial/by-id/usb-FTDI_FT232R_A5-if00-port0";
  usb.Driver = "ftdi_sio";
  usb.Bus = "usb-serial";
  usb.DevNumber = "188:0";
  usb.VendorId = "0403";
  usb.ProductId = "6001";
  usb.Manufacturer = "FTDI";
  usb.Product = "FT232R \"UART\"";
  usb.SerialNumber = "A5";
  usb.Interface = "00";
  usb.ModemManagerIgnores = true;
  return {uart, usb};
}

TEST(PortsCommand, TableHasPathByIdAndDescriptionColumns) {
  // Columns are padded to their widest entry plus two spaces. A missing by-id shows as "-". The
  // description is driver (bus) for the UART, and manufacturer, product, vendor:product and serial
  // for the USB port.
  EXPECT_EQ(PortsTable(SomePorts()),
            "PATH          BY-ID                                            DESCRIPTION\n"
            "/dev/ttyS0    -                                                serial8250 (platform)\n"
            "/dev/ttyUSB0  /dev/serial/by-id/usb-FTDI_FT232R_A5-if00-port0  FTDI FT232R \"UART\" (0403:6001, serial A5)\n");
  // With no ports the header alone is printed, its columns two spaces apart.
  EXPECT_EQ(PortsTable({}), "PATH  BY-ID  DESCRIPTION\n");
}

TEST(PortsCommand, JsonGivesEveryField) {
  // Every field appears in fixed order: the empty target as "", quotes escaped, and
  // modem_manager_ignores as a JSON boolean.
  EXPECT_EQ(PortJson(SomePorts()[1]),
            "{\"path\":\"/dev/ttyUSB0\",\"name\":\"ttyUSB0\",\"by_id\":\"/dev/serial/by-id/usb-FTDI_FT232R_A5-if00-port0\","
            "\"target\":\"\",\"description\":\"FTDI FT232R \\\"UART\\\" (0403:6001, serial A5)\",\"driver\":\"ftdi_sio\","
            "\"bus\":\"usb-serial\",\"dev\":\"188:0\",\"vendor_id\":\"0403\",\"product_id\":\"6001\","
            "\"manufacturer\":\"FTDI\",\"product\":\"FT232R \\\"UART\\\"\",\"serial\":\"A5\",\"interface\":\"00\","
            "\"modem_manager_ignores\":true}");
}

}  // namespace
}  // namespace dtu::cli::test
