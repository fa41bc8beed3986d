#include "cli/Station.h"

#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "cli/ConfigDrift.h"
#include "cli/DeviceSource.h"
#include "cli/PortSession.h"
#include "cli/RecordId.h"
#include "cli/Dtuctl.h"
#include "cli/RecordLog.h"
#include "cli/FileEncoding.h"
#include "cli/StationLock.h"
#include "cli/StationTrace.h"
#include "cli/StationScreen.h"
#include "cli/StationUnit.h"
#include "cli/StationValues.h"
#include "cli/StopSignals.h"
#include "cli/Terminal.h"
#include "cli/UnitValues.h"
#include "cli/UnitTranscript.h"
#include "support/IniFile.h"
#include "support/RegularFile.h"
#include "support/Sha256.h"
#include "vocab/SettingsFile.h"
#include "support/EventLoop.h"
#include "support/ControlEscape.h"
#include "support/Gbk.h"

namespace dtu::cli {
namespace {

// A module's text for a terminal line: UTF-8, control characters escaped.
std::string Shown(std::string_view gbk) { return EscapeForLine(GbkToUtf8(gbk)); }

// How often the station looks whether its lock file is still there.
constexpr int kLockCheckMs = 2000;

// What the station watches, for a line: its folder, its ports or the system's.
std::string Watched(const TCliOptions& options) {
  if (!options.Folder.empty()) return options.Folder;
  if (options.OnlyPorts.empty()) return "the serial devices";
  std::string ports;
  for (const std::string& port : options.OnlyPorts) ports += (ports.empty() ? "" : ", ") + port;
  return ports;
}

class TStation {
 public:
  explicit TStation(const TCliOptions& options)
      : options_(options),
        configProblem_(ReadConfigFile(options.ConfigPath, options.Encoding, configBytes_, configGbk_)),
        config_(options.ConfigPath, TIniFile::TFromBytes{}, configGbk_) {}
  int Run();

 private:
  void Appeared(const TDevice& device);
  void Gone(const TDevice& device);
  void Changed(const TDevice& device);
  void UnitDone(int number, TUnitRecord record);
  void Lost(const std::string& why);
  void Interrupt(const std::string& reason = "interrupted");
  void Report(const TUnitRecord& record);
  void Quit();
  // False, and the station stops, once its lock file is gone or replaced:
  // a second station could then take the same modules.
  bool LockHeld();
  // The live view, when there is one: `change` told to it, then a frame drawn.
  void Show(const std::function<void(TStationView& view)>& change);

  const TCliOptions& options_;
  std::string configBytes_;  // as read, for its hash
  std::string configGbk_;    // its text as GBK (--encoding)
  const std::string configProblem_;  // why it cannot be read; empty when it can
  const TIniFile config_;  // read once: every unit gets the same
  std::shared_ptr<const std::string> image_;  // the firmware image, read once; null without one
  TStationTrace trace_;    // the same in every record
  TEventLoop loop_;
  TStationLock lock_;
  std::unique_ptr<ITimer> lockCheck_;  // also checked when a unit appears
  bool lockLost_ = false;
  TRecordLog log_;
  std::ostream* lines_ = &std::cout;  // the line per module: stderr when the records go to stdout
  std::unique_ptr<IDeviceSource> source_;
  std::map<int, std::unique_ptr<TStationUnit>> units_;  // by number, until destroyed
  std::set<std::string> served_;  // paths whose unit is finished, until the device goes
  int started_ = 0;
  int finished_ = 0;
  int passed_ = 0;
  int interrupted_ = 0;  // by Ctrl+C: neither passed nor failed
  bool stopping_ = false;
  bool failed_ = false;  // a record could not be written
  bool unnamed_ = false;  // a unit was left alone: no id for its record
  bool lost_ = false;     // the watched folder went away
  std::unique_ptr<TStationScreen> screen_;  // on a terminal: the live view instead of a line per module
  TUnitValues unitValues_;  // the values file and placeholders, read once
  std::optional<TStationValues> values_;
};

int TStation::Run() {
  if (!configProblem_.empty()) {
    std::cerr << "dtuctl: " << configProblem_ << '\n';
    return kExitUsage;
  }
  // The firmware image is hashed where it is read, the values file likewise.
  trace_ = StationTrace(options_, configBytes_);
  // Before the serial threads, which inherit how signals are handled.
  // Every unit would be refused or sent something else: say so before watching.
  {
    const TModuleFamily family;
    if (const std::vector<std::string> problems = ConfigProblems(SettingsFromIni(config_), family, config_);
        !problems.empty()) {
      for (const std::string& problem : problems) std::cerr << "dtuctl: " << options_.ConfigPath << ": " << problem << '\n';
      std::cerr << "dtuctl: " << options_.ConfigPath << ": no unit can be provisioned with it\n";
      return kExitUsage;
    }
  }
  if (!options_.FirmwarePath.empty()) {
    std::string bytes;
    if (const TFileFailure failure = ReadRegularFile(options_.FirmwarePath, bytes)) {
      std::cerr << "dtuctl: cannot read the image " << EscapeForLine(options_.FirmwarePath) << ": " << failure.reason
                << '\n';
      return kExitUsage;
    }
    if (bytes.empty()) {
      std::cerr << "dtuctl: the image " << EscapeForLine(options_.FirmwarePath) << " is empty\n";
      return kExitUsage;
    }
    trace_.ImageSha256 = Sha256Hex(bytes);
    image_ = std::make_shared<const std::string>(std::move(bytes));
  }
  if (const std::vector<std::string> problems = unitValues_.Load(options_, config_); !problems.empty()) {
    for (const std::string& problem : problems) std::cerr << "dtuctl: " << problem << '\n';
    std::cerr << "dtuctl: no unit can be provisioned with these values\n";
    return kExitUsage;
  }
  // Every key of the files is sent or named; a key no unit would get refuses the start.
  if (const TUnitValues::TStartCheck left = unitValues_.CheckLeftOut(options_.BasicOnly); !left.Refusals.empty()) {
    for (const std::string& refusal : left.Refusals) std::cerr << "dtuctl: " << refusal << '\n';
    std::cerr << "dtuctl: no unit can be provisioned with these keys left out\n";
    return kExitUsage;
  } else if (!left.Accepted.empty()) {
    std::cerr << "dtuctl: " << options_.ConfigPath << ": " << NotSentText(left.Accepted) << '\n';
  }
  values_.emplace(unitValues_);
  if (const TValuesFile* file = unitValues_.File()) trace_.ValuesSha256 = file->Sha256;
  const TStopSignals signals([this] { loop_.Post([this] { Interrupt(); }); });
  // Before the log: a second station must not touch it.
  if (const std::string why = lock_.Take(options_.Folder); !why.empty()) {
    std::cerr << "dtuctl: " << why << '\n';
    return kExitUsage;
  }
  if (const std::string why = log_.Open(options_.LogPath); !why.empty()) {
    std::cerr << "dtuctl: cannot write the log " << options_.LogPath << ": " << why << '\n';
    return kExitUsage;
  }
  if (log_.EndsCutShort())
    std::cerr << "dtuctl: the log " << options_.LogPath
              << " ends in a line without its line end (a record an earlier run could not finish);"
                 " it is skipped, and the next record begins on a new line\n";
  if (options_.LogPath.empty()) lines_ = &std::cerr;
  values_->SetLogName(log_.Name());
  values_->SetRetest(options_.Retest);
  // A row whose unit passed in an earlier run is not used again.
  if (unitValues_.File() && !options_.LogPath.empty()) {
    std::vector<std::string> notes;
    if (const std::string why = values_->ReadLog(log_, trace_.StationId, trace_.Host, notes); !why.empty()) {
      std::cerr << "dtuctl: cannot read the log " << options_.LogPath << " for the units it holds: " << why << '\n';
      return kExitUsage;
    }
    for (const std::string& note : notes) std::cerr << "dtuctl: " << note << '\n';
    values_->OnNote = [this](const std::string& note) {
      if (screen_) screen_->Erase();
      std::cerr << "dtuctl: " << note << '\n';
    };
  }
  // Every unit's record is named by a random id: a system that gives none stops the station here.
  if (std::string id, why = NewRecordId(id); !why.empty()) {
    std::cerr << "dtuctl: cannot name the records: " << why << '\n';
    return kExitUsage;
  }
  if (!options_.TranscriptsFolder.empty()) {
    if (const std::string why = TranscriptFolderProblem(options_.TranscriptsFolder); !why.empty()) {
      std::cerr << "dtuctl: cannot write transcripts to " << EscapeForLine(options_.TranscriptsFolder) << ": " << why
                << '\n';
      return kExitUsage;
    }
  }
  // A reader of the records that went away is an error to report, not a signal to die of.
  IgnoreBrokenPipes();

  source_ = MakeDeviceSource(loop_, options_.Folder, options_.OnlyPorts);
  source_->OnAppeared = [this](const TDevice& device) { Appeared(device); };
  source_->OnGone = [this](const TDevice& device) { Gone(device); };
  source_->OnChanged = [this](const TDevice& device) { Changed(device); };
  source_->OnLost = [this](const std::string& why) { Lost(why); };
  std::vector<TDevice> present;
  if (const std::string why = source_->Start(present); !why.empty()) {
    std::cerr << "dtuctl: cannot watch " << Watched(options_) << ": " << why << '\n';
    return kExitUsage;
  }
  lockCheck_ = loop_.CreateTimer();
  lockCheck_->SetInterval(kLockCheckMs);
  lockCheck_->OnTimeout = [this] { LockHeld(); };
  lockCheck_->Start();
  if (const std::string line = StationLine(trace_); !line.empty()) std::cerr << "dtuctl: " << line << '\n';
  std::cerr << "dtuctl: watching " << Watched(options_) << " for modules; Ctrl+C ends\n";
  // Its first frame comes after the lines about the devices present.
  if (TStationScreen::Wanted(options_)) screen_ = std::make_unique<TStationScreen>(loop_, options_.Quiet);
  if (options_.IncludePresent) {
    for (const TDevice& device : present) Appeared(device);
  } else {
    // Left alone until they go and come again.
    for (const TDevice& device : present) served_.insert(device.Path);
    if (!present.empty())
      std::cerr << "dtuctl: " << present.size() << " device(s) present at start left alone (--include-present takes them)\n";
  }

  if (screen_) screen_->Draw();
  if (!stopping_) loop_.Run();
  units_.clear();
  source_.reset();
  lockCheck_.reset();
  // The last frame stays on the terminal, the summary under it.
  if (screen_) {
    screen_->Stop();
    screen_->Draw();
  }

  // As the view counts them: an interrupted unit neither passed nor failed.
  std::cerr << "dtuctl: " << finished_ << " module(s) done, " << passed_ << " passed, "
            << finished_ - passed_ - interrupted_ << " failed";
  if (interrupted_ > 0) std::cerr << ", " << interrupted_ << " interrupted";
  std::cerr << '\n';
  return !failed_ && !unnamed_ && !lost_ && !lockLost_ && passed_ == finished_ ? kExitDone : kExitModuleFailed;
}

void TStation::Appeared(const TDevice& device) {
  if (stopping_ || served_.contains(device.Path)) return;
  for (const auto& [number, unit] : units_)
    if (!unit->Ended() && unit->Device().Path == device.Path) return;
  if (options_.Count > 0 && started_ >= options_.Count) return;
  if (!LockHeld()) return;
  std::string recordId;
  if (const std::string why = NewRecordId(recordId); !why.empty()) {
    // Left alone: a unit is never provisioned without a name for its record.
    if (screen_) screen_->Erase();
    std::cerr << "dtuctl: " << EscapeForLine(device.Path) << ": left alone, its record cannot be named: " << why
              << "; stopping\n";
    unnamed_ = true;
    return Interrupt();
  }
  const int number = ++started_;
  auto unit = std::make_unique<TStationUnit>(loop_, options_, config_, device, number, *values_, image_);
  TStationUnit& started = *unit;
  started.SetRecordId(std::move(recordId));
  units_.emplace(number, std::move(unit));
  if (screen_) {
    started.OnStep = [this, number, &started](const std::string& step) {
      Show([&](TStationView& view) { view.UnitStep(number, step, started.Sn()); });
    };
    started.OnProgress = [this, number](int percent) {
      if (screen_->View().UnitProgress(number, percent)) screen_->Draw();
    };
    Show([&](TStationView& view) { view.UnitStarted(number, device); });
  }
  started.Start([this, number](TUnitRecord record) { UnitDone(number, std::move(record)); });
}

void TStation::Gone(const TDevice& device) {
  // Unplugged midway: an error at the step it reached. Plugged in again, it is a new unit.
  for (const auto& [number, unit] : units_)
    if (!unit->Ended() && unit->Device().Path == device.Path) unit->End("the device went away", false);
  served_.erase(device.Path);
  Show([&](TStationView& view) { view.DeviceGone(device.Path); });
}

void TStation::Changed(const TDevice& device) {
  for (const auto& [number, unit] : units_)
    if (unit->Device().Path == device.Path) unit->SetById(device.ById);
  Show([&](TStationView& view) { view.DeviceChanged(device); });
}

void TStation::UnitDone(int number, TUnitRecord record) {
  served_.insert(record.Port);
  // The unit is destroyed from the loop, never inside its own report.
  loop_.Post([this, number] { units_.erase(number); });
  if (failed_) return Show([&](TStationView& view) { view.UnitNotRecorded(number, record); });
  Stamp(trace_, record);
  // Records written to the terminal go above the view.
  if (screen_ && options_.LogPath.empty()) screen_->Erase();
  // On disk before the unit counts as done: no unit passes without its record.
  if (const std::string why = log_.Append(RecordLine(record)); !why.empty()) {
    if (screen_) screen_->Erase();
    std::cerr << "dtuctl: cannot write the log " << log_.Name() << ": " << why << "; stopping\n";
    std::cerr << "dtuctl: " << EscapeForLine(record.Port) << ": not recorded, so not done\n";
    Show([&](TStationView& view) { view.UnitNotRecorded(number, record); });
    failed_ = true;
    Interrupt();
    return;
  }
  values_->UnitDone(record);
  if (!record.TranscriptFailure.empty()) {
    if (screen_) screen_->Erase();
    std::cerr << "dtuctl: " << EscapeForLine(record.Port) << ": no transcript: " << EscapeForLine(record.TranscriptFailure)
              << '\n';
  }
  ++finished_;
  if (record.Result == TUnitResult::Pass) ++passed_;
  if (record.Interrupted) ++interrupted_;
  Show([&](TStationView& view) { view.UnitDone(number, record); });
  // The view tells it on the terminal; a line per module still goes to stderr when that is a file.
  if (!screen_ || (lines_ == &std::cerr && !IsTerminal(TStdStream::Err))) Report(record);
  if (options_.Count > 0 && finished_ >= options_.Count) Quit();
}

void TStation::Report(const TUnitRecord& r) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", std::chrono::duration<double>(r.End - r.Start).count());
  // An interrupted unit neither passed nor failed, as the view and dtuctl records count it.
  std::string line = r.Result == TUnitResult::Pass ? "PASS" : r.Interrupted ? "INTERRUPTED" : "FAIL";
  line += " SN " + (r.Sn.empty() ? std::string("?") : Shown(r.Sn)) + "  " + EscapeForLine(r.Port) + "  " + seconds;
  if (r.Result == TUnitResult::Error) line += "  error in " + r.Step + ": " + EscapeForLine(r.Reason);
  else if (r.Result == TUnitResult::Fail) line += "  " + EscapeForLine(r.Reason);
  line += "  [" + std::to_string(finished_) + " done: " + std::to_string(passed_) + " passed, " +
          std::to_string(finished_ - passed_ - interrupted_) + " failed";
  if (interrupted_ > 0) line += ", " + std::to_string(interrupted_) + " interrupted";
  line += "]";
  *lines_ << line << std::endl;
}

void TStation::Show(const std::function<void(TStationView& view)>& change) {
  if (!screen_) return;
  change(screen_->View());
  screen_->Draw();
}

// Watching nothing would pass for a quiet line: the station stops. A unit
// under way is cut short by the station, not failed by its module: it is
// recorded as interrupted, with the reason.
void TStation::Lost(const std::string& why) {
  if (stopping_) return;
  if (screen_) screen_->Erase();
  std::cerr << "dtuctl: " << EscapeForLine(why) << "; stopping, as nothing is watched any more\n";
  lost_ = true;
  Interrupt("interrupted: " + why);
}

void TStation::Interrupt(const std::string& reason) {
  if (stopping_) return;
  stopping_ = true;
  // The records of the units under way first, marked as interrupted.
  std::vector<TStationUnit*> running;
  for (const auto& [number, unit] : units_)
    if (!unit->Ended()) running.push_back(unit.get());
  for (TStationUnit* unit : running) unit->End(reason, true);
  Quit();
}

bool TStation::LockHeld() {
  if (lockLost_) return false;
  const std::string why = lock_.Lost();
  if (why.empty()) return true;
  lockLost_ = true;
  if (screen_) screen_->Erase();
  std::cerr << "dtuctl: " << EscapeForLine(why) << ": another station could take " << EscapeForLine(Watched(options_))
            << " now; stopping\n";
  Interrupt("interrupted: " + why);
  return false;
}

void TStation::Quit() {
  stopping_ = true;
  loop_.Quit();
}

}  // namespace

int RunStation(const TCliOptions& options) {
  TStation station(options);
  return station.Run();
}

}  // namespace dtu::cli
