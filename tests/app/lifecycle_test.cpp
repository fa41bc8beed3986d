// The creation and close sequences, and the run-once block.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>

#include "form/FormFixture.h"
#include "app/Lifecycle.h"
#include "app/RunOnce.h"
#include "form/StoreOps.h"

namespace dtu::test {
namespace {

class LifecycleTest : public FormTest {
 protected:
  std::vector<std::string> steps;
  std::vector<std::string> messages;

  void SetUp() override {
    form.Services.ShowMessage = [this](const std::string& m) { messages.push_back(m); };
  }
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
  EXPECT_EQ(steps, (std::vector<std::string>{"language", "config", "texts", "mirror", "orders", "layout"}));
  EXPECT_TRUE(form.rbHttpd.Checked());
  EXPECT_FALSE(form.rbNetTran.Checked());
  EXPECT_EQ(form.imgWkMod.PictureName(), "HTTP_EN");
  EXPECT_EQ(form.rzpgcntrlPara.PageIndex(), 1);
  EXPECT_EQ(form.rzgrpbxPara.Caption(), "lang_rbHttpdlang_rzgrpbxPara");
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
  EXPECT_EQ(steps, (std::vector<std::string>{"firmware", "orders", "save", "release", "language"}));
  EXPECT_EQ(messages, (std::vector<std::string>{"Unable to write to /ro/Cfg.ini"}));
  EXPECT_TRUE(FormClose(form, TFormCloseSteps{}));
}

TEST(RunOnceTest, NameMapsToAPosixName) {
  EXPECT_EQ(PosixShmName(kRunOnceName), "/{E8EFD6DE-BC7A-4FE1-90CC-EB9EB52A7A11}");
  EXPECT_EQ(PosixShmName("a/b"), "/a_b");
}

bool ShmExists(const std::string& name) {
  const int fd = shm_open(PosixShmName(name).c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(RunOnceTest, FirstInstanceCreatesTheBlockAndASecondSharesIt) {
  const std::string name = "dtuconf-test-runonce-" + std::to_string(getpid());
  {
    TRunOnce first(name);
    ASSERT_TRUE(first.IsMapped());
    EXPECT_TRUE(first.Created());
    EXPECT_EQ(*first.Value(), 0u);
    {
      TRunOnce second(name);
      ASSERT_TRUE(second.IsMapped());
      EXPECT_FALSE(second.Created());
      *first.Value() = 0x12345678u;
      EXPECT_EQ(*second.Value(), 0x12345678u);
    }
    EXPECT_TRUE(ShmExists(name));  // the one who opened it leaves it
  }
  EXPECT_FALSE(ShmExists(name));  // gone with its creator
}

TEST(RunOnceTest, FailureLeavesNoBlockAndNoCrash) {
  TRunOnce tooLong(std::string(300, 'x'));  // longer than any name the system takes
  EXPECT_FALSE(tooLong.IsMapped());
  EXPECT_EQ(tooLong.Value(), nullptr);
}

}  // namespace
}  // namespace dtu::test
