#include "form/ConfigFile.h"

#include <string>

#include "lang/LangTable.h"
#include "support/AppFolder.h"
#include "form/FormMapper.h"
#include "form/MainForm.h"
#include "form/PortBox.h"
#include "form/MenuReactions.h"
#include "form/Reactions.h"
#include "form/StoreOps.h"
#include "vocab/ParameterTable.h"
#include "vocab/SettingsFile.h"

namespace dtu {
namespace {

constexpr int kHintShowTimeMs = 600000;

// ---- Loading, section by section, in the order the sections depend on.

void LoadSystem(TFrm_Main& form, const TIniFile& ini) {
  const bool chinese = ini.ReadBool("System", "Language", TLangList::SystemLanguageIsChinese());
  if (LangTable != nullptr) LangTable->IsChinese = chinese;
  (chinese ? form.mni_Cn : form.mni_En).SetChecked(true);
  form.mni_Hint.SetChecked(ini.ReadBool("System", "ReadTimeHelp", true));
  form.mni_About.SetVisible(true);
  form.mni_Up.SetVisible(false);
  form.mni_WorkOrder.SetVisible(false);

  switch (ini.ReadInteger("System", "SendShortCutTag", 2)) {
    case 1: pmSendClick(form, form.mniEnter); break;
    case 2: pmSendClick(form, form.mniCtrlEnter); break;
    default: break;
  }
  form.Application.SetHintHidePause(kHintShowTimeMs);
  form.Application.SetShowHint(ini.ReadBool("System", "ReadTimeHelp", true));

  // Before the data they describe: their reactions then convert empty texts.
  for (const TWindowSetting& s : WindowSettings())
    ApplyOnOff(*form.Find<TCheckBox>(s.Control), ini.ReadString("System", s.Key, s.Default));

  TModuleFamily& family = form.Family();
  const std::uint8_t sign =
      HdVerSignFromName(ini.ReadString("System", "HdVerSign", HdVerSignName(family.HardwareSign)));
  // A name of no family keeps the family the engine has.
  if (sign <= static_cast<std::uint8_t>(THdVerSign::HdKind3)) family.HardwareSign = static_cast<THdVerSign>(sign);

  // A flag word like the boxes': any other text leaves the setting as it is.
  const std::string fastReplies = ini.ReadString("System", "FastReplies", "ON");
  if (fastReplies == "ON") form.FastReplies = true;
  if (fastReplies == "OFF") form.FastReplies = false;
}

void LoadOpenUart(TFrm_Main& form, const TIniFile& ini, const TPortLister& listPorts) {
  FillPortList(form, ListPorts(listPorts));
  if (form.cbbOpenCom.ItemCount() > 0) {
    SelectPortName(form, ini.ReadString("OpenUart", "ComName", form.cbbOpenCom.ItemText(0)));
  } else if (const std::string typed = ini.ReadString("OpenUart", "ComName", "");
             typed.find('/') != std::string::npos) {
    // A device path the user typed needs no listed port to be opened.
    SelectPortName(form, typed);
  }
  ApplyComboText(form.cbbOpenBaud, ini.ReadString("OpenUart", "BaudRate", "115200"));
  ApplyComboText(form.cbbOpenP, ini.ReadString("OpenUart", "Parity", "NONE"));
  ApplyComboText(form.cbbOpenD, ini.ReadString("OpenUart", "Data", "8"));
  ApplyComboText(form.cbbOpenS, ini.ReadString("OpenUart", "Stop", "1"));
  ApplyComboText(form.cbbOpenFlow, ini.ReadString("OpenUart", "Flow", "NONE"));
}

// Every parameter key in the file's order, through the same store operation
// as the module's reply for it.
void LoadParameters(TFrm_Main& form, const TIniFile& ini) {
  // The module's own identities are not kept between runs.
  for (const TParameter& row : ParameterTable())
    if (row.Form == TWireForm::RegSlot && row.Section.empty()) form.SetRegDataSlot(row.Slot, "");
  ForEachFileValue(ini, [&form](TCmd cmd, const std::string& value) {
    ApplyToForm(form, cmd, value);
    // UDP keeps its long connection whatever the file says.
    for (int i = 0; i < 4; ++i)
      if (SocketCmds(i).LinkType == cmd) cbbProtocolChange(form, form.Socket(i).Protocol);
  });
}

// ---- Saving, in the file's write order.

TSystemKeys SystemKeys(const TFrm_Main& form) {
  TSystemKeys keys;
  keys.Chinese = IsChineseNow();
  keys.Hints = form.mni_Hint.Checked();
  keys.SendWithEnter = form.actSend.ShortCut() == TShortCut::Enter;
  keys.Sign = form.Family().HardwareSign;
  keys.FastReplies = form.FastReplies;
  return keys;
}

TLineKeys LineKeys(const TFrm_Main& form) {
  return {form.cbbOpenCom.Text(), form.cbbOpenBaud.Text(), form.cbbOpenP.Text(),
          form.cbbOpenD.Text(),   form.cbbOpenS.Text(),    form.cbbOpenFlow.Text()};
}

}  // namespace

std::string ConfigFilePath(const std::string& folder) {
  return (folder.empty() ? AppDataFolder() : folder) + std::string(kConfigFileName);
}

std::unique_ptr<TIniFile> LoadConfigFile(TFrm_Main& form, const TConfigFileSetup& setup) {
  auto ini = std::make_unique<TIniFile>(ConfigFilePath(setup.Folder));
  ApplyConfigFile(form, *ini, setup.ListPorts);
  // The folder may have failed to appear at start, or gone since: the save
  // makes it again, or reports why it cannot.
  ini->SetCreateFolder(true);
  return ini;
}

void ApplyConfigFile(TFrm_Main& form, const TIniFile& ini, const TPortLister& listPorts) {
  LoadSystem(form, ini);
  LoadOpenUart(form, ini, listPorts);
  LoadParameters(form, ini);
}

bool SaveConfigFile(TFrm_Main& form, TIniFile& configFile) {
  WriteConfigKeys(form, configFile);
  const TIniSaveResult result = configFile.UpdateFile();
  if (!result.ok && form.Services.ShowMessage) {
    form.Services.ShowMessage(result.reason.empty() ? result.message : result.message + "\n" + result.reason);
  }
  return result.ok;
}

void WriteConfigKeys(TFrm_Main& form, TIniFile& configFile) {
  const TSettings settings = SettingsFromForm(form);
  WriteSystemKeys(SystemKeys(form), settings, configFile);
  WriteLineKeys(LineKeys(form), configFile);
  WriteSettings(settings, configFile);
}

}  // namespace dtu
