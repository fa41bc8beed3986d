#pragma once
// One module on a production-line station, from the moment it is plugged
// in until its record is complete: open its port, bring it to the station's
// firmware when there is an image, enter the configuration state, read its
// identity, settle its values (the configuration with its row of a values
// file and its placeholders filled in), apply them with the window's set
// script, verify it by querying all, and only when it passed save it as the
// user default and restart the module, as asked.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "cli/CliOptions.h"
#include "cli/DeviceSource.h"
#include "cli/PortSession.h"
#include "cli/StationRecord.h"
#include "cli/StationValues.h"
#include "cli/UnitTranscript.h"
#include "support/IniFile.h"
#include "support/EventLoop.h"
#include "vocab/Vocabulary.h"

namespace dtu::cli {

class TStationUnit {
 public:
  // `image`: the firmware image's bytes, read once by the station; null
  // without --firmware.
  TStationUnit(TEventLoop& loop, const TCliOptions& options, const TIniFile& config, TDevice device, int number,
               TStationValues& values, std::shared_ptr<const std::string> image = nullptr);
  ~TStationUnit();
  TStationUnit(const TStationUnit&) = delete;
  TStationUnit& operator=(const TStationUnit&) = delete;

  // Runs the steps; `done` gets the record once, possibly before Start
  // returns (a port that cannot be opened). The unit must outlive the call.
  void Start(std::function<void(TUnitRecord record)> done);
  // Ends the unit at once as an error in the step it is in (the device went
  // away, the station stops); `done` gets the record now. Nothing after
  // that: the unit only waits to be destroyed.
  void End(const std::string& reason, bool interrupted);

  // The unit's record id, given before Start (its transcript is named by it).
  void SetRecordId(std::string recordId) { record_.RecordId = std::move(recordId); }
  const TDevice& Device() const { return device_; }
  void SetById(const std::string& byId) { device_.ById = byId; }
  bool Ended() const { return ended_; }
  // The module's SN as far as it has been read (GBK); empty until then.
  const std::string& Sn() const { return record_.Sn; }

  // The unit enters a step, by the name its record gives it.
  std::function<void(const std::string& step)> OnStep;
  // How far a step that tells it has come.
  std::function<void(int percent)> OnProgress;

 private:
  void Firmware();
  void FirmwareFromApplication();
  void Flash(bool restartFirst);
  void Flashed(const TStepResult& result);
  void NoteTransfer();
  // The version query alone, its answer into the record.
  void ReadVersion(std::function<void()> then);
  void TakeVersion(std::string_view name, std::string_view value);
  std::string VersionForm() const;
  // The step under way. Entering a step assigns it, which tells OnStep:
  // no step can forget to.
  class TStep {
   public:
    explicit TStep(const std::function<void(const std::string&)>& onStep) : onStep_(onStep) {}
    TStep& operator=(std::string name) {
      name_ = std::move(name);
      if (onStep_) onStep_(name_);
      return *this;
    }
    operator const std::string&() const { return name_; }
    friend bool operator==(const TStep& step, std::string_view name) { return step.name_ == name; }

   private:
    const std::function<void(const std::string&)>& onStep_;
    std::string name_;
  };

  void Enter();
  void ReadIdentity(std::function<void()> then);
  // False: the unit ended, it gets nothing.
  bool SettleValues();
  void Apply();
  void Verify();
  void SaveDefault();
  void Restart();
  // Takes a step's error answers; false (and the unit ends in an error)
  // when the step did not end well.
  bool Took(const TStepResult& result);
  void Finish(TUnitResult result, std::string reason = {});
  void IdentityValue(std::string_view name, std::string_view value);

  TEventLoop& loop_;
  const TCliOptions& options_;
  const TIniFile& config_;
  TDevice device_;
  std::unique_ptr<TUnitTranscript> transcript_;  // with --transcripts
  std::unique_ptr<TPortSession> session_;
  TStationValues& values_;
  std::shared_ptr<const std::string> image_;

  std::function<void(TUnitRecord)> done_;
  TUnitRecord record_;
  TStep step_{OnStep};
  TSettings settings_;       // what the values step settled
  bool applicationAnswered_ = false;  // the module's application was in its configuration state
  TLeftOutValues leftOut_;  // what the set script leaves out of the configuration
  bool setRefused_ = false;  // the set script got an error answer
  bool ended_ = false;
  THdVerSign versionFamily_ = THdVerSign::HdKind3;  // as the last version reply told it
  bool versionIsHardware_ = false;                  // ... in the older families' form, "+HDVER:"
};

}  // namespace dtu::cli
