// The verification of a set script and the station's record, in-process:
// what counts as sent, queried, matched and not verified, and what a record
// holds and never holds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <vector>

#include "cli/StationRecord.h"
#include "cli/Verification.h"
#include "session/OrderList.h"
#include "session/Scripts.h"
#include "support/Gbk.h"

namespace dtu::cli {
namespace {

using Lines = std::vector<std::string>;
using nlohmann::json;

TEST(StationVerification, SetLinesAndQueryLinesAreReadFromTheOrderList) {
  TOrderList orders;
  orders.AddOrder("+++");
  orders.AddOrder("a");
  orders.AddQuery(TCmd::VER);
  orders.AddSet(TCmd::WKMOD, "NET");
  orders.AddSet("heartdt", "414243");           // a name in another case
  orders.AddSet(TCmd::HTPURL, "http://a/b=c");  // '=' inside the value
  orders.AddSet(TCmd::HTPHD, "");               // an empty edit still sends its line
  orders.AddSet(TCmd::WKMOD, "SMS");            // set twice: the last value counts
  orders.AddAtLine("CFGTF");
  EXPECT_EQ(SentValues(orders.Entries()), (std::vector<TSentValue>{{"WKMOD", "SMS"},
                                                                    {"HEARTDT", "414243"},
                                                                    {"HTPURL", "http://a/b=c"},
                                                                    {"HTPHD", ""}}));

  // QueriedKeys collects the keys the queued query script reads, 50 here. The second loop lists
  // keys the script never asks for, so a value sent under one of them can only end up in
  // NotVerified.
  TOrderList queries;
  QueueQueryScript(queries, TCmd::IMEI);
  const std::set<std::string> keys = QueriedKeys(queries.Entries());
  EXPECT_EQ(keys.size(), 50u);
  for (const char* read : {"E", "CMDPW", "IMEI", "UART", "SOCKA", "REGDT", "CLOUD", "ID", "HEARTDT", "HTPFLT"})
    EXPECT_TRUE(keys.contains(read)) << read;
  for (const char* unread : {"DSTNUM", "SMSFLT", "SMSPH", "MEID", "HDVER", "CSQ"})
    EXPECT_FALSE(keys.contains(unread)) << unread;
}

TEST(StationVerification, EachSentValueIsComparedInWireForm) {
  const std::vector<TSentValue> sent = {{"WKMOD", "SMS"},   {"DSTNUM", "10086"}, {"HEARTDT", "414243"},
                                        {"UART", "9600,8,1,NONE,NFC"}, {"STMSG", Gbk("你好")},
                                        {"HTPHD", ""},     {"HTPTO", "10"},     {"SMSPH", "ON"}};
  // Only keys in this set can be compared. DSTNUM and SMSPH are sent but not queried, so they go
  // to NotVerified rather than to the mismatches.
  const std::set<std::string> queried = {"WKMOD", "HEARTDT", "UART", "STMSG", "HTPHD", "HTPTO"};
  const std::map<std::string, std::string> replies = {
      {"WKMOD", "SMS"},
      {"HEARTDT", "414243"},
      {"UART", "9600,8,1,NONE,RS485"},  // stored differently
      {"STMSG", Gbk("你好")},           // GBK bytes compared as bytes
      {"HTPHD", ""},
      {"VER", "V2.2.6"}};  // answered but not sent: nothing to compare
  // Tracing the eight sent values: WKMOD, HEARTDT, STMSG and HTPHD match, giving 4. UART differs
  // from its reply. HTPTO is queried but has no reply, so got is nullopt. DSTNUM and SMSPH were
  // never queried. The VER reply has no sent value, so it is ignored.
  const TVerification v = Verify(sent, queried, replies);
  EXPECT_EQ(v.Mismatches, (std::vector<TMismatch>{{"UART", "9600,8,1,NONE,NFC", "9600,8,1,NONE,RS485"},
                                                  {"HTPTO", "10", std::nullopt}}));  // queried, no value came
  EXPECT_EQ(v.NotVerified, (Lines{"DSTNUM", "SMSPH"}));
  EXPECT_EQ(v.Matched, 4u);
  EXPECT_FALSE(v.Passed());
  EXPECT_TRUE(Verify({{"WKMOD", "NET"}}, {"WKMOD"}, {{"WKMOD", "NET"}}).Passed());
  // Nothing compared shows nothing about the module.
  EXPECT_FALSE(Verify({}, {"WKMOD"}, {{"WKMOD", "NET"}}).Passed());
  EXPECT_FALSE(Verify({{"DSTNUM", "10086"}}, {"WKMOD"}, {{"WKMOD", "NET"}}).Passed());
  // Hex data as sent: another case is another value.
  EXPECT_FALSE(Verify({{"REGDT", "abcd"}}, {"REGDT"}, {{"REGDT", "ABCD"}}).Passed());
  // KeyOfName upper-cases a known name given in any case; an unknown name comes back as it stands.
  EXPECT_EQ(KeyOfName("heartTM"), "HEARTTM");
  EXPECT_EQ(KeyOfName("NOSUCH"), "NOSUCH");
}

// Fills every field a failing unit can carry, including a CMDPW mismatch and a CMDPW set line
// among the errors. Start is 1700000000123 ms after the epoch, so its fraction is .123; End is
// 2345 ms later, which gives seconds 2.345.
TUnitRecord FullRecord() {
  TUnitRecord r;
  r.Unit = 7;
  r.Start = std::chrono::system_clock::time_point(std::chrono::milliseconds(1700000000123));
  r.End = r.Start + std::chrono::milliseconds(2345);
  r.Port = "/rig/slot3";
  r.ById = "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0";
  r.Config = "line7.ini";
  r.Firmware = "V2.2.6";
  r.Hardware = "V2.4.0";
  // The embedded double quote must be escaped by the writer and read back intact by the parser.
  r.Sn = "SN\"7";
  r.Iccid = "8986";
  r.Imei = "8683";
  r.Result = TUnitResult::Fail;
  r.Reason = "1 value refused, 2 mismatches";
  r.Mismatches = {{"HEARTTM", "60", "61"}, {"CMDPW", "s3cret", "0ther"}, {"HTPTO", "10", std::nullopt}};
  r.NotVerified = {"DSTNUM"};
  r.NotSent = {{"APN", "ShowMore=OFF in [System]", TLeftOutBy::ShowMore}};
  // Each error pairs a step with the raw sent line and the raw reply, CR LF and echo included; the
  // record keeps only trimmed forms of them.
  r.Errors = {{"apply", {"AT+CMDPW=s3cret\r\n", "AT+CMDPW=s3cret\r\n\r\n+ERR:6\r\n\r\n"}},
              {"identity", {"AT+MEID?\r\n", "\r\n+ERR:3\r\n\r\n"}}};
  r.SavedDefault = false;
  return r;
}

TEST(StationRecord, OneLineOfJsonFieldByField) {
  const std::string line = RecordLine(FullRecord());
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\n');
  // The only '\n' is the last byte, because the log is read back one getline per record.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  const json r = json::parse(line);
  EXPECT_EQ(r["unit"], 7);
  EXPECT_EQ(r["seconds"].get<double>(), 2.345);
  // The regex leaves the UTC offset open, so the test holds in any time zone the machine is set
  // to.
  const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)");
  EXPECT_TRUE(std::regex_match(r["start"].get<std::string>(), iso)) << r["start"];
  EXPECT_TRUE(std::regex_match(r["end"].get<std::string>(), iso)) << r["end"];
  // Characters 19 to 22 follow "YYYY-MM-DDTHH:MM:SS" and hold the milliseconds, here .123 from
  // Start.
  EXPECT_EQ(r["start"].get<std::string>().substr(19, 4), ".123");
  EXPECT_EQ(r["port"], "/rig/slot3");
  EXPECT_EQ(r["by_id"], "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0");
  EXPECT_EQ(r["config"], "line7.ini");
  EXPECT_EQ(r["firmware"], "V2.2.6");
  EXPECT_EQ(r["hardware"], "V2.4.0");
  EXPECT_EQ(r["sn"], "SN\"7");
  EXPECT_EQ(r["iccid"], "8986");
  EXPECT_EQ(r["imei"], "8683");
  // Empty fields are written as null rather than left out, which keeps the key count at the end
  // fixed.
  EXPECT_TRUE(r["meid"].is_null());  // not answered
  EXPECT_EQ(r["result"], "fail");
  EXPECT_TRUE(r["step"].is_null());
  EXPECT_EQ(r["reason"], "1 value refused, 2 mismatches");
  EXPECT_EQ(r["interrupted"], false);
  EXPECT_EQ(r["port_busy"], false);
  // For CMDPW both wanted and got are dropped and only the key stays. For HTPTO, a queried key
  // with no answer, got is written as null.
  const json mismatches = json::parse(
      R"([{"key":"HEARTTM","wanted":"60","got":"61"},{"key":"CMDPW"},{"key":"HTPTO","wanted":"10","got":null}])");
  EXPECT_EQ(r["mismatches"], mismatches);
  EXPECT_EQ(r["not_verified"], json::parse(R"(["DSTNUM"])"));
  // The CMDPW value becomes "(hidden)" and CR LF is stripped from each sent line. Each reply is
  // cut down to its +ERR line, echo and blank lines gone.
  const json errors = json::parse(
      R"j([{"step":"apply","sent":"AT+CMDPW=(hidden)","reply":"+ERR:6"},)j"
      R"j({"step":"identity","sent":"AT+MEID?","reply":"+ERR:3"}])j");
  EXPECT_EQ(r["errors"], errors);
  EXPECT_EQ(r["saved_default"], false);
  EXPECT_EQ(r["restarted"], false);
  // Without a trace every field of it is null.
  for (const char* field : {"tool_version", "host", "station_id", "operator", "config_sha256", "values_sha256",
                            "image_sha256"})
    EXPECT_TRUE(r[field].is_null()) << field;
  EXPECT_TRUE(r["firmware_step"].is_null()) << "no firmware image";
  EXPECT_TRUE(r["values"].is_null());  // no values file
  EXPECT_TRUE(r["values_file"].is_null());
  EXPECT_TRUE(r["record_id"].is_null()) << "none given";
  EXPECT_EQ(r["retest"], false);
  EXPECT_TRUE(r["passed_without_values"].is_null());
  EXPECT_TRUE(r["transcript"].is_null());
  EXPECT_TRUE(r["transcript_error"].is_null());
  // The TLeftOutBy member of a NotSent entry is not written; only the key and the reason are.
  EXPECT_EQ(r["not_sent"], json::parse(R"([{"key":"APN","reason":"ShowMore=OFF in [System]"}])"));
  // The record has 39 keys; adding or dropping a field must change this count.
  EXPECT_EQ(r.size(), 39u) << "a field was added or lost: " << line;
}

TEST(StationRecord, TheCommandPasswordNeverAppears) {
  const std::string line = RecordLine(FullRecord());
  // s3cret appears in both a mismatch and an error line, and 0ther only in a mismatch; neither may
  // reach the line.
  EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
  EXPECT_EQ(line.find("0ther"), std::string::npos) << line;
  // Set lines of other names keep their values; the name is found in any case.
  EXPECT_EQ(RecordedLine("AT+HEARTTM=60\r\n"), "AT+HEARTTM=60");
  // The name matches in any case, but the line keeps the case it was sent in. A query ending in
  // '?' has no value, so it is kept whole.
  EXPECT_EQ(RecordedLine("AT+cmdpw=x\r\n"), "AT+cmdpw=(hidden)");
  EXPECT_EQ(RecordedLine("AT+CMDPW?\r\n"), "AT+CMDPW?");
  // The +ERR line is found whether or not the command's echo comes before it.
  EXPECT_EQ(ErrorAnswer("AT+CMDPW=x\r\n\r\n+ERR:6\r\n\r\n"), "+ERR:6");
  EXPECT_EQ(ErrorAnswer("\r\n+ERR:12\r\n"), "+ERR:12");
}

TEST(StationRecord, TheTraceFieldsComeLastAsGiven) {
  TUnitRecord r = FullRecord();
  r.ToolVersion = "1.0.0.1";
  r.Host = "line7-pc";
  // Texts of the command line, kept as given: quotes, a tab, an escape, CJK.
  r.StationId = "ST \"7\"\t\x1b[2J";
  r.Operator = "王\\芳";
  r.ConfigSha256 = std::string(64, 'a');
  r.ImageSha256 = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  const std::string line = RecordLine(r);
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  const json j = json::parse(line);
  EXPECT_EQ(j["tool_version"], "1.0.0.1");
  EXPECT_EQ(j["host"], "line7-pc");
  EXPECT_EQ(j["station_id"], "ST \"7\"\t\x1b[2J");
  EXPECT_EQ(j["operator"], "王\\芳");
  EXPECT_EQ(j["config_sha256"], std::string(64, 'a'));
  EXPECT_TRUE(j["values_sha256"].is_null());  // no values file
  EXPECT_EQ(j["image_sha256"], "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
  // Appended after the fields that were there before, in this order.
  std::size_t at = line.find("\"restarted\":");
  ASSERT_NE(at, std::string::npos);
  for (const char* field : {"tool_version", "host", "station_id", "operator", "config_sha256", "values_sha256",
                            "image_sha256"}) {
    const std::size_t next = line.find(std::string("\"") + field + "\":");
    ASSERT_NE(next, std::string::npos) << field;
    EXPECT_GT(next, at) << field;
    at = next;
  }
}

TEST(StationRecord, AnErrorNamesItsStepAndTextsBecomeUtf8) {
  TUnitRecord r;
  r.Unit = 1;
  // Start equals End, so seconds must come out as exactly 0.0.
  r.Start = r.End = std::chrono::system_clock::now();
  r.Port = "/dev/ttyUSB0";
  r.Config = "c.ini";
  r.Sn = Gbk("编号1");
  r.Result = TUnitResult::Error;
  r.Step = "apply";
  r.Reason = "interrupted";
  r.Interrupted = true;
  const json j = json::parse(RecordLine(r));
  EXPECT_EQ(j["result"], "error");
  EXPECT_EQ(j["step"], "apply");
  EXPECT_EQ(j["interrupted"], true);
  EXPECT_TRUE(j["by_id"].is_null());
  EXPECT_TRUE(j["firmware"].is_null());
  // Sn was given as GBK bytes, and the JSON holds the same text as UTF-8.
  EXPECT_EQ(j["sn"], "编号1");
  EXPECT_EQ(j["seconds"].get<double>(), 0.0);
}

}  // namespace
}  // namespace dtu::cli
