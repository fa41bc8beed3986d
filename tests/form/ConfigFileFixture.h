#pragma once
// The form model with Cfg.ini in a folder of its own, for the configuration
// file tests: messages shown are kept, and the port list is `ports`.
#include <memory>
#include <string>
#include <vector>

#include "common/TempDir.h"
#include "form/ConfigFile.h"
#include "form/FormFixture.h"
#include "serial/PortList.h"
#include "support/IniFile.h"

namespace dtu::test {

class ConfigFileTest : public FormTest {
 protected:
  void SetUp() override {
    form.Services.ShowMessage = [this](const std::string& m) { messages.push_back(m); };
  }

  TConfigFileSetup Setup(const std::string& folder) {
    return {folder, [this] { return NamedPorts(ports); }};
  }
  std::unique_ptr<TIniFile> Load(TFrm_Main& target, const std::string& folder) {
    return LoadConfigFile(target, Setup(folder));
  }
  // Writes `text` as Cfg.ini and loads it into `form`.
  std::unique_ptr<TIniFile> LoadText(const std::string& text) {
    WriteFileBytes(dir.File("Cfg.ini"), text);
    return Load(form, dir.Path());
  }

  TempDir dir;
  std::vector<std::string> ports{"ttyS0", "ttyUSB0"};
  std::vector<std::string> messages;
};

}  // namespace dtu::test
