#include "cli/Dtuctl.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/CliOptions.h"
#include "cli/ConfigDrift.h"
#include "cli/FileChecks.h"
#include "cli/FileEncoding.h"
#include "cli/JsonText.h"
#include "cli/PortSession.h"
#include "cli/PortsCommand.h"
#include "cli/RecordsCommand.h"
#include "vocab/Secrets.h"
#include "cli/Station.h"
#include "cli/StopSignals.h"
#include "cli/Terminal.h"
#include "cli/UnitValues.h"
#include "cli/Verification.h"
#include "cli/VerifyStep.h"
#include "session/AwaitedAnswer.h"
#include "lang/BuiltinEnglish.h"
#include "vocab/SettingsFile.h"
#include "support/IniFile.h"
#include "support/ControlEscape.h"
#include "support/EventLoop.h"
#include "support/Gbk.h"
#include "support/OutputFile.h"
#include "support/Version.h"

namespace dtu::cli {
namespace {

// What became of one port.
struct TOutcome {
  std::string Port;
  int Code = kExitDone;
  std::string Failure;  // English
  std::vector<TErrorReply> Errors;
  std::string Config;      // query: the Cfg.ini text (GBK)
  std::string OutputFile;  // query -o
  std::vector<std::pair<std::string, std::string>> Replies;  // send: text, reply block (GBK)
  double Seconds = 0;      // upgrade: the transfer's, also of one that failed
  int Resends = 0;         // upgrade: blocks sent again
  std::optional<TVerification> Verification;  // apply --verify
  std::size_t Sent = 0;             // apply: the parameters the set script sent
  std::vector<TNotSent> NotSent;    // apply: the keys of the file and the row it left out
};

std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == '\r' || text.front() == '\n')) text.remove_prefix(1);
  return std::string(text);
}

// One line of text for a terminal: the GBK bytes as UTF-8, line breaks shown
// as blanks and other control characters escaped.
std::string Printable(std::string_view gbk) {
  std::string out;
  for (char c : GbkToUtf8(Trimmed(gbk))) {
    if (c == '\r') continue;
    out += c == '\n' ? ' ' : c;
  }
  return EscapeControls(out);
}

// A reply block's lines as UTF-8, the blank ones left out, control
// characters escaped.
std::vector<std::string> ReplyLines(std::string_view gbk) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : GbkToUtf8(gbk) + "\n") {
    if (c != '\r' && c != '\n') {
      line += c;
    } else if (!line.empty()) {
      lines.push_back(EscapeControls(line));
      line.clear();
    }
  }
  return lines;
}

// The configuration file's own bytes (GBK, CR LF) for stdout: on a terminal
// the control characters of the module's values are shown escaped, in a file
// or pipe the bytes stay as they are.
std::string ConfigForStdout(const std::string& gbk) {
  if (!IsTerminal(TStdStream::Out)) return gbk;
  std::string out;
  for (char c : gbk) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && c != '\r' && c != '\n' && c != '\t') || byte == 0x7F) out += EscapeControls(std::string(1, c));
    else out += c;
  }
  return out;
}

class TProgressLine;

// Runs one command over every port at once on one event loop.
class TRun {
 public:
  // `config`: the --config file of apply, read as --encoding says.
  TRun(const TCliOptions& options, std::optional<TIniFile> config) : options_(options), config_(std::move(config)) {}

  int Execute();

 private:
  using TNext = std::function<void()>;

  void StartQuery(std::size_t i);
  void StartApply(std::size_t i);
  void StartSend(std::size_t i, std::size_t text);
  void StartUpgrade(std::size_t i);
  // apply: the identity the values need, then the module's own settings; `next` when they may be sent.
  void SettleValues(std::size_t i, TNext next);
  // Ctrl+C or SIGTERM: the modules under way are given up.
  void Interrupt();
  // `text` with the command password masked, unless --show-secrets.
  std::string Hide(std::string_view text) const;
  // Records a finished step; false when the chain stops here.
  bool Absorb(std::size_t i, const TStepResult& result);
  // upgrade: what the transfer took, also when it failed or is cut short.
  void NoteTransfer(std::size_t i);
  void Done(std::size_t i);
  void DrawProgress();
  void ClosePorts();
  void Print();
  void PrintJson();
  std::string Header(std::size_t i) const;

  const TCliOptions& options_;
  const std::optional<TIniFile> config_;
  TEventLoop loop_;
  std::vector<std::unique_ptr<TPortSession>> sessions_;
  std::vector<TOutcome> outcomes_;
  std::vector<bool> running_;
  std::size_t runningCount_ = 0;
  std::unique_ptr<ITimer> progressTimer_;
  bool progressShown_ = false;
  TUnitValues unitValues_;  // apply: the values file and placeholders
};

std::string TRun::Header(std::size_t i) const { return outcomes_[i].Port + ": "; }

int TRun::Execute() {
  // An upgrade ended by Ctrl+C tells the boot loader (CAN CAN), which would
  // otherwise wait for the rest of the image. Before the serial threads,
  // which inherit how signals are handled.
  std::optional<TStopSignals> signals;
  if (options_.Command == TCommand::Upgrade) signals.emplace([this] { loop_.Post([this] { Interrupt(); }); });
  const std::size_t n = options_.Ports.size();
  outcomes_.resize(n);
  running_.assign(n, false);
  for (std::size_t i = 0; i < n; ++i) {
    outcomes_[i].Port = options_.Ports[i];
    sessions_.push_back(std::make_unique<TPortSession>(loop_, options_.Ports[i], options_));
    TPortSession& session = *sessions_.back();
    session.OnNotice = [this, i](const std::string& notice) { std::cerr << "dtuctl: " << Header(i) << notice << '\n'; };
    if (options_.Verbose) {
      session.OnDialogueLine = [this, i](const TDialogueLine& line) {
        static constexpr const char* kMarks[] = {"  ", "<-", "->", "!!"};
        std::cerr << Header(i) << kMarks[static_cast<int>(line.Kind)] << ' ' << Printable(Hide(line.Text)) << '\n';
      };
    }
    // The file first: its port tool bar section is then replaced by the command line.
    if (options_.Command == TCommand::Apply) {
      const TIniFile& file = *config_;
      session.LoadConfiguration(file);
      // Nothing goes out other than the file says.
      if (const std::vector<std::string> problems = ConfigProblems(session.Settings(), session.CommandEngine().Family(), file);
          !problems.empty()) {
        for (const std::string& problem : problems)
          std::cerr << "dtuctl: " << options_.ConfigPath << ": " << problem << '\n';
        std::cerr << "dtuctl: " << options_.ConfigPath << ": not applied: nothing was sent\n";
        return kExitUsage;
      }
    }
    if (const std::string wrong = session.SelectLine(); !wrong.empty()) {
      std::cerr << "dtuctl: " << wrong << "\n";
      return kExitUsage;
    }
  }

  if (options_.Command == TCommand::Apply) {
    if (const std::vector<std::string> problems = unitValues_.Load(options_, *config_);
        !problems.empty()) {
      for (const std::string& problem : problems) std::cerr << "dtuctl: " << problem << '\n';
      std::cerr << "dtuctl: not applied: nothing was sent\n";
      return kExitUsage;
    }
  }

  for (std::size_t i = 0; i < n; ++i) {
    if (sessions_[i]->Open()) {
      running_[i] = true;
      ++runningCount_;
      for (const std::string& note : sessions_[i]->SharingNotes()) std::cerr << "dtuctl: " << Header(i) << note << '\n';
      continue;
    }
    outcomes_[i].Code = kExitPortFailed;
    outcomes_[i].Failure = "cannot open: " + sessions_[i]->OpenFailureText();
    // The reason may run over several lines (who holds the port, what to do).
    std::istringstream lines(outcomes_[i].Failure);
    for (std::string line; std::getline(lines, line);) std::cerr << "dtuctl: " << Header(i) << line << '\n';
  }

  if (IsTerminal(TStdStream::Err) && !options_.Verbose && FollowsEscapes(TStdStream::Err)) {
    progressTimer_ = loop_.CreateTimer();
    progressTimer_->SetInterval(200);
    progressTimer_->OnTimeout = [this] { DrawProgress(); };
    progressTimer_->Start();
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!running_[i]) continue;
    switch (options_.Command) {
      case TCommand::Query: StartQuery(i); break;
      case TCommand::Apply: StartApply(i); break;
      case TCommand::Send: StartSend(i, 0); break;
      case TCommand::Upgrade: StartUpgrade(i); break;
      case TCommand::Ports:
      case TCommand::Station:
      case TCommand::Records: break;
    }
  }
  if (runningCount_ > 0) loop_.Run();
  progressTimer_.reset();
  ClosePorts();
  if (progressShown_) std::cerr << "\r\033[K" << std::flush;

  if (options_.Json) PrintJson();
  else Print();

  int code = kExitDone;
  for (const TOutcome& outcome : outcomes_) code = std::max(code, outcome.Code);
  return code;
}

std::string TRun::Hide(std::string_view text) const {
  return options_.ShowSecrets ? std::string(text) : MaskSecrets(text);
}

bool TRun::Absorb(std::size_t i, const TStepResult& result) {
  TOutcome& outcome = outcomes_[i];
  for (const TErrorReply& error : result.Errors) outcome.Errors.push_back({Hide(error.Sent), Hide(error.Reply)});
  if (!result.Ok) {
    outcome.Code = kExitModuleFailed;
    outcome.Failure = Hide(result.Failure);
    return false;
  }
  if (!result.Errors.empty()) outcome.Code = kExitModuleFailed;
  return true;
}

void TRun::NoteTransfer(std::size_t i) {
  outcomes_[i].Seconds = sessions_[i]->UpgradeSeconds();
  outcomes_[i].Resends = sessions_[i]->UpgradeResends();
}

void TRun::Done(std::size_t i) {
  if (!running_[i]) return;
  running_[i] = false;
  if (--runningCount_ == 0) loop_.Quit();
}

void TRun::StartQuery(std::size_t i) {
  TPortSession& session = *sessions_[i];
  session.EnterConfigState([this, i, &session](const TStepResult& entered) {
    if (!Absorb(i, entered)) return Done(i);
    session.QueryAll([this, i, &session](const TStepResult& queried) {
      if (!Absorb(i, queried)) return Done(i);
      TOutcome& outcome = outcomes_[i];
      // A file is written only with every value in it: one with gaps would
      // pass for the module's configuration.
      if (!options_.Output.empty() && !queried.Errors.empty()) {
        std::string keys;
        for (const TErrorReply& error : queried.Errors) {
          const std::string_view name = AtLineName(error.Sent);
          keys += keys.empty() ? "" : ", ";
          keys += name.empty() ? Printable(error.Sent) : std::string(name);
        }
        outcome.Failure = "no value for " + keys + "; " + OutputPathFor(options_.Output, outcome.Port) + " not written";
        return Done(i);
      }
      if (options_.Output.empty()) {
        TIniFile ini("Cfg.ini", TIniFile::TStartEmpty{});
        session.WriteConfiguration(ini);
        outcome.Config = ini.Content();
      } else {
        outcome.OutputFile = OutputPathFor(options_.Output, outcome.Port);
        TIniFile ini(outcome.OutputFile, TIniFile::TStartEmpty{});
        session.WriteConfiguration(ini);
        // It holds the command password: a new file is its owner's alone.
        if (const TOutputFileResult written = WriteOutputFile(outcome.OutputFile, ini.Content(), 0600); !written.ok) {
          outcome.Code = std::max(outcome.Code, kExitModuleFailed);
          outcome.Failure = "cannot write " + outcome.OutputFile + ": " + std::strerror(written.error);
        }
      }
      Done(i);
    });
  });
}

void TRun::StartApply(std::size_t i) {
  TPortSession& session = *sessions_[i];
  // The steps after the set script run only when every value was taken:
  // saving a half-applied set as the user default would make it stick.
  auto restart = [this, i, &session] {
    if (!options_.Restart) return Done(i);
    session.SendCommand("Z", [this, i](const TStepResult& restarted) {
      Absorb(i, restarted);
      Done(i);
    });
  };
  auto saveDefault = [this, i, &session, restart] {
    if (!options_.SaveDefault) return restart();
    session.SendCommand("CFGTF", [this, i, restart](const TStepResult& saved) {
      if (!Absorb(i, saved) || !saved.Errors.empty()) return Done(i);
      restart();
    });
  };
  auto apply = [this, i, &session, saveDefault] {
    // The keys the window's rules leave out are named, and the row's compared all the same.
    TLeftOutValues leftOut = unitValues_.LeftOut(session.Settings(), session.Family());
    outcomes_[i].NotSent = leftOut.Keys;
    session.ApplySettings([this, i, &session, saveDefault, leftOut = std::move(leftOut)](const TStepResult& set) {
      outcomes_[i].Sent = SentValues(session.SentLines()).size();
      if (!Absorb(i, set) || !set.Errors.empty()) return Done(i);
      // The run ended after the version query: nothing of the file was sent.
      if (outcomes_[i].Sent == 0) {
        outcomes_[i].Code = kExitModuleFailed;
        outcomes_[i].Failure = "the set script sent no parameter";
        return Done(i);
      }
      if (!options_.Verify) return saveDefault();
      RunVerification(session, leftOut, [this, i, saveDefault](const TStepResult& queried, const TVerification& verification) {
        if (!Absorb(i, queried)) return Done(i);
        outcomes_[i].Verification = verification;
        if (!verification.Passed() || !queried.Errors.empty()) {
          outcomes_[i].Code = kExitModuleFailed;
          return Done(i);
        }
        saveDefault();
      });
    });
  };
  session.EnterConfigState([this, i, apply](const TStepResult& entered) {
    if (!Absorb(i, entered)) return Done(i);
    SettleValues(i, apply);
  });
}

void TRun::SettleValues(std::size_t i, TNext next) {
  const std::vector<TCmd>& needed = unitValues_.NeededIdentity();
  // Every module gets the configuration as loaded.
  if (needed.empty()) return next();
  TPortSession& session = *sessions_[i];
  auto identity = std::make_shared<TUnitIdentity>();
  session.CommandEngine().Parser().OnValue = [identity](std::string_view name, std::string_view value) {
    const std::optional<TCmd> cmd = CmdFromName(name);
    if (!cmd) return;
    if (*cmd == TCmd::SN) identity->Sn = value;
    if (*cmd == TCmd::ICCID) identity->Iccid = value;
    if (*cmd == TCmd::IMEI) identity->Imei = value;
    if (*cmd == TCmd::MEID) identity->Meid = value;
  };
  session.RunQueries(needed, [this, i, &session, identity, next](const TStepResult& queried) {
    session.CommandEngine().Parser().OnValue = nullptr;
    if (!Absorb(i, queried)) return Done(i);
    TOutcome& outcome = outcomes_[i];
    const auto refuse = [&](int code, const std::string& why) {
      outcome.Code = std::max(outcome.Code, code);
      outcome.Failure = why + "; not applied: nothing was written";
      // Print shows the failures of modules; this one is the input's.
      if (code == kExitUsage) std::cerr << "dtuctl: " << Header(i) << EscapeControls(outcome.Failure) << '\n';
      Done(i);
    };
    const TValuesRow* row = nullptr;
    if (const TValuesFile* file = unitValues_.File()) {
      const std::string keyName(CmdName(file->KeyColumn));
      const std::string& key = identity->Of(file->KeyColumn);
      if (key.empty()) return refuse(kExitModuleFailed, "the module gave no " + keyName + " to pick its row in " + file->Path);
      row = file->Find(key);
      if (row == nullptr) return refuse(kExitUsage, "no row for " + keyName + " " + Printable(key) + " in " + file->Path);
    }
    TUnitSettings unit = unitValues_.Compose(row, *identity, session.Family());
    if (!unit.Problems.empty()) {
      std::string why;
      for (const std::string& problem : unit.Problems) why += (why.empty() ? "" : "; ") + problem;
      return refuse(unit.IdentityMissing ? kExitModuleFailed : kExitUsage, why);
    }
    session.Settings() = std::move(unit.Settings);
    next();
  });
}

void TRun::StartSend(std::size_t i, std::size_t text) {
  if (text >= options_.Texts.size()) return Done(i);
  // The command line speaks UTF-8; the module speaks GBK.
  const std::string gbk = Utf8ToGbk(options_.Texts[text]);
  sessions_[i]->SendConsole(gbk, [this, i, text](const TStepResult& result) {
    const bool goOn = Absorb(i, result);
    if (result.Ok) outcomes_[i].Replies.emplace_back(Hide(options_.Texts[text]), Hide(result.Reply));
    if (!goOn || !result.Errors.empty()) return Done(i);
    StartSend(i, text + 1);
  });
}

void TRun::StartUpgrade(std::size_t i) {
  // The restart is the user's to do only when dtuctl does not send it.
  if (options_.RestartFirst)
    std::cerr << Header(i) << "restarting the module (\"+++\", \"a\", AT+Z), then waiting for its boot loader\n";
  else
    std::cerr << Header(i) << "waiting for the boot loader: restart the module now"
              << " (hold its Reload key and power it on again if the upgrade does not start)\n";
  // The ACK of EOT says the image arrived whole; the prompt after it may
  // come late, after the boot loader has written its flash.
  sessions_[i]->Link().Upgrade().SetFinalReplyRules(options_.ReplyTimeoutMs, true);
  sessions_[i]->Upgrade(options_.Image, !options_.NoRestart, options_.WaitSeconds, [this, i](const TStepResult& result) {
    NoteTransfer(i);
    Absorb(i, result);
    Done(i);
  });
}

void TRun::Interrupt() {
  for (std::size_t i = 0; i < sessions_.size(); ++i) {
    if (!running_[i]) continue;
    if (options_.Command == TCommand::Upgrade) NoteTransfer(i);
    sessions_[i]->Link().Upgrade().CancelTransfer();
    outcomes_[i].Code = kExitModuleFailed;
    outcomes_[i].Failure = "interrupted";
    Done(i);
  }
}

// What the core handed to a transmit thread last (the upgrade's restart
// command, a final line) reaches the line before the program ends: a normal
// close waits for it. Every session's writes go on meanwhile, so several
// ports take about as long as the slowest.
void TRun::ClosePorts() {
  for (const auto& session : sessions_) session->Close();
}

void TRun::DrawProgress() {
  std::string line;
  for (std::size_t i = 0; i < sessions_.size(); ++i) {
    if (!running_[i] || !sessions_[i]->ProgressVisible()) continue;
    const TPortSession& s = *sessions_[i];
    // The upgrade counts XModem blocks; the scripts count the lines they send.
    const std::string_view unit = options_.Command == TCommand::Upgrade ? "blocks" : "commands";
    line += (line.empty() ? "" : "  ") + ProgressPart(outcomes_[i].Port, s.ProgressDone(), s.ProgressTotal(), unit);
  }
  if (line.empty() && !progressShown_) return;
  std::cerr << "\r\033[K" << line << std::flush;
  progressShown_ = true;
}

void TRun::Print() {
  const bool several = outcomes_.size() > 1;
  for (std::size_t i = 0; i < outcomes_.size(); ++i) {
    const TOutcome& o = outcomes_[i];
    for (const TErrorReply& e : o.Errors)
      std::cout << Header(i) << Printable(e.Sent) << " -> " << Printable(e.Reply) << '\n';
    switch (options_.Command) {
      case TCommand::Query:
        if (!o.Config.empty()) {
          if (several) std::cout << "; " << o.Port << "\r\n";
          std::cout << ConfigForStdout(o.Config);
        } else if (!o.OutputFile.empty() && o.Failure.empty()) {
          std::cout << Header(i) << "parameters written to " << o.OutputFile << '\n';
        }
        break;
      case TCommand::Send:
        for (const auto& [text, reply] : o.Replies) {
          const std::string prefix = several ? Header(i) : "";
          std::cout << prefix << "> " << text << '\n';
          for (const std::string& line : ReplyLines(reply)) std::cout << prefix << line << '\n';
        }
        break;
      case TCommand::Apply: {
        if (o.Verification) std::cout << VerificationText(Header(i), *o.Verification);
        const std::string notSent = NotSentText(o.NotSent);
        if (o.Code == kExitDone) {
          std::cout << Header(i) << (o.Verification ? "parameters applied and verified: " : "parameters applied: ")
                    << (o.Verification ? o.Verification->Matched : o.Sent)
                    << (o.Verification ? " sent and verified" : " sent") << (notSent.empty() ? "" : "; " + notSent)
                    << '\n';
        } else if (!notSent.empty() && o.Sent > 0) {
          std::cout << Header(i) << notSent << '\n';
        }
        break;
      }
      case TCommand::Upgrade: {
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%.1f", o.Seconds);
        const std::string resent = o.Resends == 0 ? ""
                                   : ", " + std::to_string(o.Resends) +
                                         (o.Resends == 1 ? " block" : " blocks") + " sent again";
        if (o.Code == kExitDone) {
          std::cout << Header(i) << "firmware upgraded in " << seconds << " s" << resent << '\n';
        } else if (o.Seconds > 0) {  // a transfer that began and failed
          std::cout << Header(i) << "transfer stopped after " << seconds << " s" << resent << '\n';
        }
        break;
      }
      case TCommand::Ports:
      case TCommand::Station:
      case TCommand::Records:
        break;
    }
    if (o.Code == kExitModuleFailed && !o.Failure.empty())
      std::cerr << "dtuctl: " << Header(i) << EscapeControls(o.Failure) << '\n';
  }
  std::cout << std::flush;
  if (several) {
    std::size_t ok = 0;
    std::string list;
    for (const TOutcome& o : outcomes_) {
      ok += o.Code == kExitDone;
      list += "\n  " + o.Port + ": " +
              (o.Code == kExitDone ? std::string("done")
               : o.Code == kExitPortFailed ? "port not opened"
               : !o.Failure.empty() ? "failed (" + o.Failure + ")"
                                    : "failed (error answers)");
    }
    std::cerr << "dtuctl: " << ok << " of " << outcomes_.size() << " modules done:" << list << '\n';
  }
}

void TRun::PrintJson() {
  static constexpr const char* kNames[] = {"ports", "query", "apply", "send", "upgrade", "station"};
  bool allOk = true;
  std::ostringstream out;
  out << "{\"command\":\"" << kNames[static_cast<int>(options_.Command)] << "\",\"results\":[";
  for (std::size_t i = 0; i < outcomes_.size(); ++i) {
    const TOutcome& o = outcomes_[i];
    allOk = allOk && o.Code == kExitDone;
    out << (i ? "," : "") << "{\"port\":" << JsonString(o.Port) << ",\"ok\":" << (o.Code == kExitDone ? "true" : "false")
        << ",\"exit\":" << o.Code;
    if (!o.Failure.empty()) out << ",\"failure\":" << JsonString(o.Failure);
    out << ",\"errors\":[";
    for (std::size_t e = 0; e < o.Errors.size(); ++e)
      out << (e ? "," : "") << "{\"sent\":" << JsonString(GbkToUtf8(o.Errors[e].Sent))
          << ",\"reply\":" << JsonString(GbkToUtf8(o.Errors[e].Reply)) << "}";
    out << "]";
    if (!o.Config.empty()) out << ",\"config\":" << JsonString(GbkToUtf8(Hide(o.Config)));
    if (!o.OutputFile.empty()) out << ",\"file\":" << JsonString(o.OutputFile);
    if (options_.Command == TCommand::Send) {
      out << ",\"replies\":[";
      for (std::size_t r = 0; r < o.Replies.size(); ++r)
        out << (r ? "," : "") << "{\"text\":" << JsonString(o.Replies[r].first)
            << ",\"reply\":" << JsonString(GbkToUtf8(o.Replies[r].second)) << "}";
      out << "]";
    }
    if (options_.Command == TCommand::Upgrade)
      out << ",\"seconds\":" << o.Seconds << ",\"blocks_resent\":" << o.Resends;
    if (options_.Command == TCommand::Apply && o.Sent > 0) out << ",\"sent\":" << o.Sent << ",\"not_sent\":" << NotSentJson(o.NotSent);
    if (o.Verification) out << ",\"verification\":" << VerificationJson(*o.Verification);
    out << "}";
  }
  out << "],\"ok\":" << (allOk ? "true" : "false") << "}\n";
  std::cout << out.str() << std::flush;
  for (const TOutcome& o : outcomes_)
    if (o.Code == kExitModuleFailed && !o.Failure.empty())
      std::cerr << "dtuctl: " << o.Port << ": " << EscapeControls(o.Failure) << '\n';
}

}  // namespace

std::string ProgressPart(std::string_view port, int done, int total, std::string_view unit) {
  total = std::max(1, total);
  return std::string(port) + " " + std::to_string(done) + "/" + std::to_string(total) + " " + std::string(unit) +
         " (" + std::to_string(static_cast<long long>(done) * 100 / total) + "%)";
}

int RunDtuctl(const std::vector<std::string>& args) {
  const TParseResult parsed = ParseCommandLine(args);
  if (!parsed.HelpText.empty()) {
    std::cout << parsed.HelpText;
    return kExitDone;
  }
  if (parsed.ShowVersion) {
    std::cout << VersionBanner("dtuctl");
    return kExitDone;
  }
  if (!parsed.Error.empty()) {
    std::cerr << "dtuctl: " << parsed.Error << "\nTry 'dtuctl --help'.\n";
    return kExitUsage;
  }
  const TCliOptions& options = *parsed.Options;
  if (options.Command == TCommand::Ports) return RunPorts(options, std::cout, std::cerr);
  if (options.Command == TCommand::Records) return RunRecords(options, std::cin, std::cout, std::cerr);

  std::optional<TIniFile> config;
  if (options.Command == TCommand::Apply || options.Command == TCommand::Station) {
    if (const std::string why = UnreadableFile(options.ConfigPath); !why.empty()) {
      std::cerr << "dtuctl: cannot read " << options.ConfigPath << ": " << why << '\n';
      return kExitUsage;
    }
    std::string bytes;
    std::string gbk;
    if (const std::string why = ReadConfigFile(options.ConfigPath, options.Encoding, bytes, gbk); !why.empty()) {
      std::cerr << "dtuctl: " << why << '\n';
      return kExitUsage;
    }
    config.emplace(options.ConfigPath, TIniFile::TFromBytes{}, gbk);
    if (!HoldsParameterKey(*config)) {
      std::cerr << "dtuctl: " << options.ConfigPath << " holds no parameters in the Cfg.ini format\n";
      return kExitUsage;
    }
  }
  if (options.Command == TCommand::Upgrade) {
    if (const std::string why = UnreadableFile(options.Image); !why.empty()) {
      std::cerr << "dtuctl: cannot read " << options.Image << ": " << why << '\n';
      return kExitUsage;
    }
    // The boot loader would take it, and the module be left without firmware.
    if (IsEmptyFile(options.Image)) {
      std::cerr << "dtuctl: " << options.Image << " is empty: no firmware to send\n";
      return kExitUsage;
    }
  }

  const TBuiltinEnglish language;
  if (options.Command == TCommand::Station) return RunStation(options);
  TRun run(options, std::move(config));
  return run.Execute();
}

}  // namespace dtu::cli
