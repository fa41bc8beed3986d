#pragma once
// One module on a production-line station, from the moment it is plugged
// in until its record is complete: open its port, enter the configuration
// state, read its identity, settle its values (the configuration with its
// row of a values file and its placeholders filled in), apply them with the
// window's set script, verify it by querying all, and only when it passed
// save it as the user default and restart the module, as asked.
#include <functional>
#include <memory>
#include <string>

#include "cli/CliOptions.h"
#include "cli/DeviceSource.h"
#include "cli/PortSession.h"
#include "cli/StationRecord.h"
#include "cli/StationValues.h"
#include "support/IniFile.h"
#include "support/EventLoop.h"

namespace dtu::cli {

class TStationUnit {
 public:
  TStationUnit(TEventLoop& loop, const TCliOptions& options, const TIniFile& config, TDevice device, int number,
               TStationValues& values);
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

  const TDevice& Device() const { return device_; }
  void SetById(const std::string& byId) { device_.ById = byId; }
  bool Ended() const { return ended_; }

 private:
  void Enter();
  void ReadIdentity();
  void SettleValues();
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
  std::unique_ptr<TPortSession> session_;
  TStationValues& values_;

  std::function<void(TUnitRecord)> done_;
  TUnitRecord record_;
  std::string step_;
  bool setRefused_ = false;  // the set script got an error answer
  bool ended_ = false;
};

}  // namespace dtu::cli
