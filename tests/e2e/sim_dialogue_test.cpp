// The module's AT dialogue, driven in-process.
#include <gtest/gtest.h>

#include <random>

#include "ModuleDriver.h"
#include "support/Gbk.h"
#include "support/TextHelpers.h"
#include "support/Version.h"

namespace dtu::sim::test {
namespace {

using Mode = Module::Mode;

// A driver in the configuration state with the echo switched off, so that
// each answer is the reply alone.
ModuleDriver Configured(SimOptions options = {}) {
  ModuleDriver d(options);
  d.EnterConfiguration();
  d.Send("AT+E=OFF\r\n");
  return d;
}

TEST(SimDialogue, EntrySequenceAnswersAThenOk) {
  ModuleDriver d;
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Communication);
  EXPECT_EQ(d.Send("payload for the network"), "");  // data is not echoed
  EXPECT_EQ(d.Escape(), "a");
  EXPECT_EQ(d.Get().CurrentMode(), Mode::AwaitA);
  EXPECT_EQ(d.Send("a"), "+ok\r\n");
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Configuration);

  SimOptions options;
  options.answerAPlusOk = true;
  ModuleDriver e(options);
  e.Escape();
  EXPECT_EQ(e.Send("a"), "a+ok\r\n");
}

TEST(SimDialogue, EntrySequenceInPiecesAndOtherPlusRuns) {
  ModuleDriver d;
  EXPECT_EQ(d.Send("+"), "");
  EXPECT_EQ(d.Send("++"), "");
  EXPECT_EQ(d.Advance(50 * kMillis), "a");  // "+++" arrived in two pieces

  ModuleDriver four;
  EXPECT_EQ(four.Send("++++"), "");  // four are data
  EXPECT_EQ(four.Send("a"), "");
  EXPECT_EQ(four.Get().CurrentMode(), Mode::Communication);

  ModuleDriver late;
  EXPECT_EQ(late.Send("++"), "");
  late.Advance(Module::kEntryWindow + kMillis);  // the pause makes "++" data
  EXPECT_EQ(late.Send("+"), "");
  EXPECT_EQ(late.Get().CurrentMode(), Mode::Communication);
}

// "+++" is the escape only with the guard time of silence before and after
// it; otherwise it is data, in either state.
TEST(SimDialogue, EntrySequenceNeedsTheGuardTimeOfSilenceAroundIt) {
  constexpr Micros kGuard = 50 * kMillis;
  struct Case {
    std::string name;
    bool configured;
    std::string before;  // sent, then this much silence, then "+++"
    Micros silenceBefore;
    std::string after;  // sent this long after "+++", if not empty
    Micros silenceAfter;
    bool escape;
  };
  const std::vector<Case> cases = {
      {"silence around it", false, "data", kGuard, "", 0, true},
      {"data just before", false, "data", kGuard - kMillis, "", 0, false},
      {"data just after", false, "data", kGuard, "x", kGuard - kMillis, false},
      {"data after the guard time", false, "data", kGuard, "x", kGuard, true},
      {"configuration: silence around it", true, "AT+VER?\r\n", kGuard, "", 0, true},
      {"configuration: right after a line", true, "AT+VER?\r\n", 12 * kMillis, "", 0, false},
      {"configuration: a line right after", true, "AT+VER?\r\n", kGuard, "AT\r\n", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleDriver d = c.configured ? Configured() : ModuleDriver();
    d.Send(c.before);
    d.Advance(c.silenceBefore);
    std::string sent = d.Send("+++");
    if (!c.after.empty()) {
      sent += d.Advance(c.silenceAfter);
      sent += d.Send(c.after);
    }
    sent += d.Advance(Module::kEntryWindow + 2 * kGuard);
    EXPECT_EQ(sent.find('a') == 0, c.escape) << sent;
    EXPECT_EQ(d.Get().CurrentMode(), c.configured ? Mode::Configuration : Mode::Communication);
  }
  // Data in the configuration state: the line it begins is refused.
  ModuleDriver d = Configured();
  EXPECT_EQ(d.Send("+++"), "");
  EXPECT_EQ(d.Send("\r\n"), Err(1));

  // Without a guard time any "+++" counts at once.
  SimOptions options;
  options.guardMs = 0;
  ModuleDriver bare(options);
  bare.Send("data");
  EXPECT_EQ(bare.Send("+++"), "a");
}

TEST(SimDialogue, EntryWindowClosesWithoutA) {
  ModuleDriver d;
  d.Escape();
  d.Advance(Module::kEntryWindow + kMillis);
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Communication);
  EXPECT_EQ(d.Send("a"), "");

  ModuleDriver other;
  other.Escape();
  EXPECT_EQ(other.Send("b"), "");  // anything but "a" goes back to the data
  EXPECT_EQ(other.Get().CurrentMode(), Mode::Communication);
}

TEST(SimDialogue, EntrySequenceAlsoWorksInTheConfigurationState) {
  // The tool's time-out recovery sends "+++" and "a" whatever the state.
  ModuleDriver d = Configured();
  EXPECT_EQ(d.Escape(), "a");
  EXPECT_EQ(d.Send("a"), "+ok\r\n");
  EXPECT_EQ(d.Send("AT+WKMOD?\r\n"), Value("WKMOD", "NET"));
  // A burst of "+++" also ends an unfinished line, or a long one being skipped.
  d.Send("AT+WKM");
  EXPECT_EQ(d.Escape(), "a");
  EXPECT_EQ(d.Send("a"), "+ok\r\n");
  EXPECT_EQ(d.Send(std::string(2000, 'x')), Err(5));
  EXPECT_EQ(d.Escape(), "a");
  EXPECT_EQ(d.Send("a"), "+ok\r\n");
  EXPECT_EQ(d.Send("AT+WKMOD?\r\n"), Value("WKMOD", "NET"));
}

TEST(SimDialogue, EveryQueryableNameAnswersWithItsFactoryValue) {
  ModuleDriver d = Configured();
  const std::vector<std::pair<std::string, std::string>> factory = {
      {"E", "OFF"},  // switched off above
      {"WKMOD", "NET"}, {"CMDPW", "harbor7key.nx"}, {"STMSG", ""}, {"UART", "115200,8,1,NONE,NFC"},
      {"RFCEN", "OFF"}, {"UARTFT", "50"}, {"UARTFL", "1024"}, {"APN", "CMNET,,"},
      {"SOCKA", "TCP,,"}, {"SOCKB", "TCP,,"}, {"SOCKC", "TCP,,"}, {"SOCKD", "TCP,,"},
      {"SOCKAEN", "ON"}, {"SOCKBEN", "OFF"}, {"SOCKCEN", "OFF"}, {"SOCKDEN", "OFF"},
      {"SOCKASL", "LONG"}, {"SOCKBSL", "LONG"}, {"SOCKCSL", "LONG"}, {"SOCKDSL", "LONG"},
      {"SOCKATO", "5"}, {"SOCKBTO", "5"}, {"SOCKCTO", "5"}, {"SOCKDTO", "5"},
      {"SOCKIND", "OFF"}, {"REGEN", "OFF"}, {"REGTP", "USER"}, {"REGID", "1111"}, {"REGDT", ""},
      {"REGSND", "LINK"}, {"CLOUD", ""}, {"ID", ""}, {"HEARTEN", "ON"}, {"HEARTDT", ""},
      {"HEARTSND", "NET"}, {"HEARTTM", "30"}, {"HTPTP", "POST"}, {"HTPURL", ""}, {"HTPHD", ""},
      {"HTPTO", "10"}, {"HTPFLT", "ON"}, {"DSTNUM", "10086"}, {"SMSFLT", "ON"}, {"SMSPH", "OFF"},
  };
  for (const auto& [name, value] : factory) {
    EXPECT_EQ(d.Send("AT+" + name + "?\r\n"), Value(name, value)) << name;
  }
  EXPECT_EQ(SplitCommaText(ReplyValue(d.Send("AT+HTPSV?\r\n"), "HTPSV")).size(), 2u);

  // Every name of the vocabulary that is not a bare command can be queried.
  for (int i = 0; i < kCmdCount; ++i) {
    auto cmd = static_cast<TCmd>(i);
    std::string name(CmdName(cmd));
    std::string reply = d.Send("AT+" + name + "?\r\n");
    bool bare = cmd == TCmd::H || cmd == TCmd::Z || cmd == TCmd::ENTM || cmd == TCmd::RELD ||
                cmd == TCmd::CLEAR || cmd == TCmd::CFGTF;
    if (bare) {
      EXPECT_EQ(reply, Err(3)) << name;
    } else {
      EXPECT_EQ(reply.rfind("\r\n+" + name + ":", 0), 0u) << name << ": " << reply;
      EXPECT_TRUE(reply.ends_with("\r\n\r\nOK\r\n\r\n")) << name;
    }
  }
}

TEST(SimDialogue, IdentityValuesLookReal) {
  ModuleDriver d = Configured();
  auto value = [&](const std::string& name) { return ReplyValue(d.Send("AT+" + name + "?\r\n"), name); };
  EXPECT_EQ(value("ICCID").size(), 20u);
  EXPECT_EQ(value("IMEI").size(), 15u);
  EXPECT_EQ(value("MEID").size(), 14u);
  EXPECT_FALSE(value("SN").empty());
  EXPECT_GT(VersionNumber(value("VER")), 0);
  EXPECT_EQ(SplitCommaText(value("CSQ")).size(), 2u);
  EXPECT_EQ(d.Send("AT+CSQ\r\n"), d.Send("AT+CSQ?\r\n"));  // bare or query alike
}

TEST(SimDialogue, HardwareFamilyDecidesTheVersionReply) {
  struct Case {
    HardwareFamily family;
    std::int64_t low, high;  // range of the hardware version number
  };
  for (auto [family, low, high] : {Case{HardwareFamily::Kind1, 10000, 19999}, Case{HardwareFamily::Kind2, 20000, 29999},
                                   Case{HardwareFamily::Unknown, 30000, 999999}}) {
    SimOptions options;
    options.family = family;
    ModuleDriver d = Configured(options);
    std::string reply = d.Send("AT+VER?\r\n");
    std::int64_t number = VersionNumber(ReplyValue(reply, "HDVER"));
    EXPECT_GE(number, low);
    EXPECT_LE(number, high);
    EXPECT_EQ(d.Send("AT+HDVER?\r\n"), reply);
  }
  ModuleDriver newest = Configured();
  EXPECT_EQ(newest.Send("AT+VER?\r\n").rfind("\r\n+VER:", 0), 0u);
}

TEST(SimDialogue, SetThenQueryKeepsTheBytes) {
  ModuleDriver d = Configured();
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"STMSG", Gbk("欢迎使用数据终端")},
      {"HTPURL", "/api/v1/data?id=7&x=a=b"},
      {"HTPHD", Gbk("Accept: text/plain 中文头")},
      {"SOCKA", "UDP,192.168.1.10,8000"},
      {"SOCKD", "TCP,iot.example.com,65535"},
      {"UART", "9600,7,2,EVEN,RS485"},
      {"APN", "CMIOT,user,secret"},
      {"CLOUD", "12345678901234567890,00001234"},
      {"REGDT", "6162637A"},
      {"HEARTDT", "ab01"},
      {"REGID", Gbk("编号一")},
      {"ID", "13800138000"},
      {"DSTNUM", "+8613800138000"},
      {"WKMOD", "UDC"},
      {"SOCKBSL", "SHORT"},
      {"REGSND", "LINK&DATA"},
      {"HTPTO", "600"},
      {"STMSG", ""},
  };
  for (const auto& [name, value] : cases) {
    EXPECT_EQ(d.Send("AT+" + name + "=" + value + "\r\n"), kOk) << name;
    EXPECT_EQ(d.Send("AT+" + name + "?\r\n"), Value(name, value)) << name;
  }
  // Names are taken without regard to case; the reply gives the module's spelling.
  EXPECT_EQ(d.Send("at+wkmod=SMS\r\n"), kOk);
  EXPECT_EQ(d.Send("At+WkMod?\r\n"), Value("WKMOD", "SMS"));
  EXPECT_EQ(d.Send("AT\r\n"), kOk);
}

TEST(SimDialogue, ErrorsFollowTheCodeScheme) {
  ModuleDriver d = Configured();
  const std::vector<std::pair<std::string, int>> cases = {
      {"XX", 1}, {"A", 1}, {"ATI", 1}, {"AT+", 1}, {"AT+?", 1}, {"AT+=5", 1}, {"AT+WK MOD?", 1},
      {"AT+VER?x", 1}, {std::string("AT+\x01\x02?", 6), 1},
      {"AT+FOO?", 2}, {"AT+FOO=1", 2}, {"AT+FOO", 2}, {"AT+WKMODX?", 2},
      {"AT+VER=V9", 3}, {"AT+CSQ=1", 3}, {"AT+SOCKALK=ON", 3}, {"AT+Z?", 3}, {"AT+Z=1", 3}, {"AT+WKMOD", 3},
      {"AT+SMSEND", 3}, {"AT+SMSEND?", 3},
      {"AT+WKMOD=net", 4}, {"AT+WKMOD=", 4}, {"AT+E=on", 4}, {"AT+UART=115200,8,1,NONE", 4},
      {"AT+UART=115201,8,1,NONE,NFC", 4}, {"AT+SOCKATO=0", 4}, {"AT+SOCKATO=", 4}, {"AT+SOCKATO=5s", 4},
      {"AT+UARTFL=4097", 4}, {"AT+HEARTDT=41 42", 4}, {"AT+HEARTDT=414", 4}, {"AT+REGDT=xyz1", 4},
      {"AT+CLOUD=1,123456789", 4}, {"AT+CLOUD=a,b,c", 4}, {"AT+SOCKA=TCP,host,70000", 4},
      {"AT+SOCKA=SCTP,host,80", 4}, {"AT+SOCKA=TCP,host", 4}, {"AT+HTPSV=host", 4},
      {"AT+DSTNUM=10086a", 4}, {"AT+CMDPW=", 4}, {"AT+STMSG=" + std::string(65, 'x'), 4},
      {std::string("AT+STMSG=a\tb"), 4},
      {"AT+SMSEND=abc,hi", 4}, {"AT+SMSEND=10086,", 4}, {"AT+SMSEND=10086", 4},
      {"AT+SMSEND=10086," + std::string(141, 'x'), 4},
  };
  for (const auto& [line, code] : cases) {
    EXPECT_EQ(d.Send(line + "\r\n"), Err(code)) << line;
  }
  // A refused value leaves the parameter as it was.
  EXPECT_EQ(d.Send("AT+WKMOD?\r\n"), Value("WKMOD", "NET"));
  EXPECT_EQ(d.Send("AT+SOCKATO?\r\n"), Value("SOCKATO", "5"));
}

TEST(SimDialogue, EchoPrecedesTheReplyWhileEIsOn) {
  ModuleDriver d;
  d.EnterConfiguration();
  EXPECT_EQ(d.Send("AT+WKMOD?\r\n"), "AT+WKMOD?\r\n" + Value("WKMOD", "NET"));
  ASSERT_EQ(d.LastChunks().size(), 2u);  // the echo is a chunk of its own
  EXPECT_EQ(d.LastChunks()[0].bytes, "AT+WKMOD?\r\n");
  EXPECT_EQ(d.Send("AT+BAD?\r\n"), "AT+BAD?\r\n" + Err(2));
  // The line that switches the echo off is still echoed; the next is not.
  EXPECT_EQ(d.Send("AT+E=OFF\r\n"), "AT+E=OFF\r\n" + kOk);
  EXPECT_EQ(d.Send("AT+E?\r\n"), Value("E", "OFF"));
  EXPECT_EQ(d.Send("AT+E=ON\r\n"), kOk);
  EXPECT_EQ(d.Send("AT+E?\r\n"), "AT+E?\r\n" + Value("E", "ON"));
  // The entry sequence is never echoed.
  EXPECT_EQ(d.Escape(), "a");
  EXPECT_EQ(d.Send("a"), "+ok\r\n");
}

TEST(SimDialogue, SeveralLinesInOneChunkAreAnsweredInOrder) {
  ModuleDriver d = Configured();
  EXPECT_EQ(d.Send("AT+WKMOD=SMS\r\nAT+WKMOD?\r\nAT+NOPE?\r\n"), kOk + Value("WKMOD", "SMS") + Err(2));
  // A line may also come in pieces.
  EXPECT_EQ(d.Send("AT+WK"), "");
  EXPECT_EQ(d.Send("MOD?\r"), "");
  EXPECT_EQ(d.Send("\n"), Value("WKMOD", "SMS"));
}

TEST(SimDialogue, SavedAndFactoryValues) {
  ModuleDriver d = Configured();
  d.Send("AT+WKMOD=UDC\r\n");
  EXPECT_EQ(d.Send("AT+CFGTF\r\n"), kOk);
  d.Send("AT+WKMOD=SMS\r\n");
  EXPECT_EQ(d.Send("AT+RELD\r\n"), kOk);
  EXPECT_EQ(d.Send("AT+WKMOD?\r\n"), Value("WKMOD", "UDC"));
  EXPECT_EQ(d.Send("AT+CLEAR\r\n"), kOk);
  // Factory values, the echo included.
  EXPECT_EQ(d.Send("AT+WKMOD?\r\n"), "AT+WKMOD?\r\n" + Value("WKMOD", "NET"));
}

TEST(SimDialogue, HelpListsTheCommandsAndEndsWithOk) {
  ModuleDriver d = Configured();
  std::string help = d.Send("AT+H\r\n");
  EXPECT_EQ(help.rfind("\r\n+H:", 0), 0u);
  EXPECT_NE(help.find("AT+SMSEND"), std::string::npos);
  EXPECT_TRUE(help.ends_with(kOk));
}

TEST(SimDialogue, EntmLeavesTheConfigurationState) {
  ModuleDriver d = Configured();
  EXPECT_EQ(d.Send("AT+ENTM\r\n"), kOk);
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Communication);
  EXPECT_EQ(d.Send("AT+VER?\r\n"), "");  // now plain data
  // Lines behind AT+ENTM in the same chunk are data as well.
  d.EnterConfiguration();
  EXPECT_EQ(d.Send("AT+ENTM\r\nAT+VER?\r\n"), kOk);
}

TEST(SimDialogue, RestartSendsTheStartupMessageInTheCommunicationState) {
  SimOptions options;
  options.restartMs = 300;
  ModuleDriver d = Configured(options);
  d.Send("AT+STMSG=" + Gbk("模块已启动") + "\r\n");
  EXPECT_EQ(d.Send("AT+Z\r\n"), kOk);
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Restarting);
  EXPECT_EQ(d.Send("+++"), "");  // nobody listens during the restart
  EXPECT_EQ(d.Advance(200 * kMillis), "");
  EXPECT_EQ(d.Advance(200 * kMillis), Gbk("模块已启动") + "\r\n");
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Communication);
  // The values survive the restart.
  d.EnterConfiguration();
  EXPECT_EQ(d.Send("AT+STMSG?\r\n"), Value("STMSG", Gbk("模块已启动")));

  // With an empty start-up message nothing is printed.
  ModuleDriver quiet = Configured(options);
  quiet.Send("AT+Z\r\n");
  EXPECT_EQ(quiet.Advance(kSeconds), "");
  EXPECT_EQ(quiet.Get().CurrentMode(), Mode::Communication);
}

TEST(SimDialogue, SmsIsAcceptedWithNumberAndText) {
  ModuleDriver d = Configured();
  d.Notes();
  std::string text = Gbk("你好，短信");
  EXPECT_EQ(d.Send("AT+SMSEND=8613800138000," + text + "\r\n"), kOk);
  auto notes = d.Notes();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(), "SMS sent: 8613800138000," + text);
  // The text may hold commas; only the first one separates.
  EXPECT_EQ(d.Send("AT+SMSEND=10086,a,b,c\r\n"), kOk);
  EXPECT_EQ(d.Send("AT+SMSEND=10086," + std::string(140, 'x') + "\r\n"), kOk);
}

TEST(SimDialogue, ForcedErrorsAndSilences) {
  SimOptions options;
  options.errorNames = {{"WKMOD", 6}, {"VER", 9}};
  options.silentNames = {{"SN", 2}};
  ModuleDriver d(options);
  d.EnterConfiguration();
  EXPECT_EQ(d.Send("AT+WKMOD?\r\n"), "AT+WKMOD?\r\n" + Err(6));  // the echo still comes
  d.Send("AT+E=OFF\r\n");
  EXPECT_EQ(d.Send("AT+WKMOD=SMS\r\n"), Err(6));
  EXPECT_EQ(d.Send("AT+ver?\r\n"), Err(9));
  EXPECT_EQ(d.Send("AT+SN?\r\n"), "");
  EXPECT_EQ(d.Send("AT+SN=1\r\n"), "");  // any form of the name counts
  EXPECT_EQ(d.Send("AT+SN?\r\n"), Value("SN", "01201725080800012345"));
  EXPECT_EQ(d.Send("AT+SN?\r\n"), Value("SN", "01201725080800012345"));
  SimOptions silentEcho;
  silentEcho.silentNames = {{"VER", 1}};
  ModuleDriver e(silentEcho);
  e.EnterConfiguration();
  EXPECT_EQ(e.Send("AT+VER?\r\n"), "");  // silence swallows the echo too
}

TEST(SimDialogue, LatencySplitAndGarbageShapeTheReplyChunks) {
  SimOptions options;
  options.latencyMs = 250;
  ModuleDriver slow = Configured(options);
  slow.Advance(kSeconds);
  Micros sentAt = slow.Now();
  EXPECT_EQ(slow.Send("AT+WKMOD?\r\n"), Value("WKMOD", "NET"));
  ASSERT_EQ(slow.LastChunks().size(), 1u);
  EXPECT_EQ(slow.LastChunks()[0].due, sentAt + 250 * kMillis);

  SimOptions split;
  split.splitGapMs = 80;
  ModuleDriver halves = Configured(split);
  halves.Advance(kSeconds);
  std::string reply = halves.Send("AT+WKMOD?\r\n");
  EXPECT_EQ(reply, Value("WKMOD", "NET"));
  ASSERT_EQ(halves.LastChunks().size(), 2u);
  EXPECT_EQ(halves.LastChunks()[1].due - halves.LastChunks()[0].due, 80 * kMillis);
  EXPECT_EQ(halves.LastChunks()[0].bytes.size(), reply.size() / 2);

  SimOptions noisy;
  noisy.garbageBytes = 64;
  noisy.seed = 7;
  ModuleDriver garbage = Configured(noisy);
  garbage.Send("AT+WKMOD?\r\n");
  ASSERT_EQ(garbage.LastChunks().size(), 2u);
  EXPECT_EQ(garbage.LastChunks()[0].bytes.size(), 64u);
  EXPECT_EQ(garbage.LastChunks()[0].bytes.find('+'), std::string::npos);
  EXPECT_EQ(garbage.LastChunks()[1].bytes, Value("WKMOD", "NET"));
}

TEST(SimDialogue, BadInputGetsADocumentedAnswer) {
  ModuleDriver d = Configured();
  // A line of only CR LF is ignored.
  EXPECT_EQ(d.Send("\r\n"), "");
  EXPECT_EQ(d.Send("\r\n\r\n\r\n"), "");

  // 1 MB without a terminator: one +ERR:5 as soon as the line is too long;
  // the rest of it is dropped up to its CR LF.
  std::string huge(1 << 20, 'A');
  EXPECT_EQ(d.Send(huge), Err(5));
  EXPECT_EQ(d.Send(huge), "");
  EXPECT_EQ(d.Send("AT+WKMOD?\r"), "");  // still the same long line
  EXPECT_EQ(d.Send("\nAT+WKMOD?\r\n"), Value("WKMOD", "NET"));
  // A line of the maximum length is still read (and its value refused); one
  // byte more is too long.
  EXPECT_EQ(d.Send("AT+STMSG=" + std::string(kMaxLineLength - 9, 'x') + "\r\n"), Err(4));
  EXPECT_EQ(d.Send("AT+STMSG=" + std::string(kMaxLineLength - 8, 'x') + "\r\n"), Err(5));
  EXPECT_EQ(d.Send("AT+STMSG?\r\n"), Value("STMSG", ""));

  // Binary garbage: every line it forms is refused; afterwards the module answers as before.
  std::mt19937 random(3);
  std::string noise;
  for (int i = 0; i < 100000; ++i) noise += static_cast<char>(random() & 0xFF);
  EXPECT_NE(d.Send(noise + "\r\n").find("+ERR:"), std::string::npos);
  EXPECT_EQ(d.Send("AT+WKMOD?\r\n"), Value("WKMOD", "NET"));
  EXPECT_EQ(d.Get().CurrentMode(), Mode::Configuration);

  // Garbage in the communication state is data.
  ModuleDriver comm;
  EXPECT_EQ(comm.Send(noise + "x"), "");
  EXPECT_EQ(comm.Escape(), "a");
}

}  // namespace
}  // namespace dtu::sim::test
