// The creation and close sequences.
#include <stdexcept>

#include "form/FormFixture.h"
#include "app/Lifecycle.h"
#include "form/StoreOps.h"

namespace dtu::test {
namespace {

class LifecycleTest : public FormTest {
 protected:
  std::vector<std::string> steps;
  std::vector<std::string> messages;

  // Routes the form's message box into a list, so the failures reported by FormCreate and
  // FormClose can be checked.
  void SetUp() override {
    form.Services.ShowMessage = [this](const std::string& m) { messages.push_back(m); };
  }
  // Builds a step that only records its name, used to check the order in which a sequence calls
  // its steps.
  std::function<void()> Step(const char* name) {
    return [this, name] { steps.push_back(name); };
  }
};

TEST_F(LifecycleTest, CreationRunsItsStepsInOrderAndEndsInHttpdMode) {
  TFormCreateSteps create;
  create.InitLanguage = Step("language");
  create.LoadConfigFile = [this] {
    steps.push_back("config");
    ApplyWorkMode(form, "NET");  // the file's mode
  };
  create.ApplyLanguage = Step("texts");
  create.HexMirrorOn = [this] {
    steps.push_back("mirror");
    return false;
  };
  create.CreateOrderList = Step("orders");
  create.LayoutPortToolBar = Step("layout");

  EXPECT_TRUE(FormCreate(form, create));
  // The steps run in this fixed order. Afterwards the mode the config step applied is replaced by
  // HTTPD, with its picture, parameter page and group caption.
  EXPECT_EQ(steps, (std::vector<std::string>{"language", "config", "texts", "mirror", "orders", "layout"}));
  EXPECT_TRUE(form.rbHttpd.Checked());
  EXPECT_FALSE(form.rbNetTran.Checked());
  EXPECT_EQ(form.imgWkMod.PictureName(), "HTTP_EN");
  EXPECT_EQ(form.rzpgcntrlPara.PageIndex(), 1);
  // The group caption is the mode's text followed by the group's own, both shown here as their
  // keys.
  EXPECT_EQ(form.rzgrpbxPara.Caption(), "lang_rbHttpdlang_rzgrpbxPara");
  // HexMirrorOn returned false, so the hex pane stays hidden.
  EXPECT_FALSE(form.edtDialogHex.Visible());
  EXPECT_TRUE(messages.empty());
}

TEST_F(LifecycleTest, HexMirrorShowsTheHexPane) {
  TFormCreateSteps create;
  create.HexMirrorOn = [] { return true; };
  EXPECT_TRUE(FormCreate(form, create));
  EXPECT_TRUE(form.edtDialogHex.Visible());
}

// A failing step is shown to the user; the later steps still run, since the
// rest of the program relies on them.
TEST_F(LifecycleTest, FailingCreationStepIsReportedAndTheRestRuns) {
  TFormCreateSteps create;
  create.InitLanguage = [] { throw std::runtime_error("Cannot create lang.txt"); };
  create.LoadConfigFile = Step("config");
  create.CreateOrderList = Step("orders");
  // The throw's message goes to ShowMessage and FormCreate returns false. Steps left empty are
  // skipped; the set ones still run, and the mode still ends as HTTPD.
  EXPECT_FALSE(FormCreate(form, create));
  EXPECT_EQ(messages, (std::vector<std::string>{"Cannot create lang.txt"}));
  EXPECT_EQ(steps, (std::vector<std::string>{"config", "orders"}));
  EXPECT_TRUE(form.rbHttpd.Checked());
}

TEST_F(LifecycleTest, CloseRunsItsStepsInOrderEvenAfterAFailure) {
  TFormCloseSteps close;
  close.ReleaseFirmwareFile = Step("firmware");
  close.DestroyOrderList = Step("orders");
  close.SaveConfigFile = [this] {
    steps.push_back("save");
    throw std::runtime_error("Unable to write to /ro/Cfg.ini");
  };
  close.ReleaseConfigFile = Step("release");
  close.FreeLanguage = Step("language");
  EXPECT_FALSE(FormClose(form, close));
  // Every close step runs in this order despite the save's throw, whose message is shown once.
  EXPECT_EQ(steps, (std::vector<std::string>{"firmware", "orders", "save", "release", "language"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"Unable to write to /ro/Cfg.ini"}));
  // A close with no steps set succeeds, so empty steps are skipped rather than called.
  EXPECT_TRUE(FormClose(form, TFormCloseSteps{}));
}

}  // namespace
}  // namespace dtu::test
