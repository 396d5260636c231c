/*
 * Runs the add-in's junk command against fake host objects and checks what it does with each
 * selected item. A fake application hands out an explorer whose selection holds fake mails and a
 * meeting, and a MAPI namespace whose deleted-items folder is the only move target. TestAddin
 * wires in RecordingServices and replaces the capture of a message, so reports and moves land in
 * one shared event list, in the order they happen. Each test compares that list, the reported
 * tables and the lines read back from a log file opened in SetUp. TearDown destroys the add-in
 * before checking that every reference count is back at zero.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../support/TempEnv.h"
#include "addin/COutlookShimServices.h"
#include "addin/OutlookAddin.h"
#include "model/QrvHashTable.h"
#include "model/QrvMessage.h"
#include "support/Log.h"

namespace {

using outlook::Ref;
using Table = std::map<std::string, std::string>;

// What happened, in order: "report <id>", "move <id>".
using Events = std::vector<std::string>;

// Reference counting that never deletes: every double lives on the test's stack, and each
// test checks that all references it handed out came back.
template <class Base>
class Counted : public Base {
 public:
  // Returns the new count; Release never frees, so an extra Release drives refs below zero, which
  // TearDown's checks also catch.
  uint32_t AddRef() override { return static_cast<uint32_t>(++refs); }
  uint32_t Release() override { return static_cast<uint32_t>(--refs); }
  int refs = 0;
};

class FakeFolder : public Counted<outlook::Folder> {};

// How the capture of a mail goes.
enum class Capture { kMessage, kNoMessage, kComError };

// A selected mail that records its own move and serves as its own MAPI object, so CaptureMessage
// can read the test's settings straight from it.
class FakeMail : public Counted<outlook::MailItem> {
 public:
  FakeMail(Events* events, std::string id) : events(events), id(std::move(id)) {}
  Ref<outlook::MailItem> QueryMailItem() override { return Ref<outlook::MailItem>::Share(this); }
  // Only S_OK yields an object: S_FALSE also leaves the pointer null, which the test of mails
  // without a MAPI object relies on.
  HRESULT MAPIOBJECT(IMessage** message) override {
    // The store is opaque to the command: the mail itself stands for it.
    *message = mapiResult == S_OK ? reinterpret_cast<IMessage*>(this) : nullptr;
    return mapiResult;
  }
  // The error is thrown before anything is recorded, so a failed move leaves movedTo null and adds
  // no "move" event.
  Ref<outlook::Object> Move(outlook::Folder* folder) override {
    if (moveError) throw *moveError;
    movedTo = folder;
    events->push_back("move " + id);
    return Ref<outlook::Object>::Share(this);
  }

  Events* events;
  std::string id;
  HRESULT mapiResult = S_OK;
  Capture capture = Capture::kMessage;
  // CaptureMessage adds an "ID" entry and the command a marker "A", so a mail keeping these two
  // defaults is reported with 4 entries.
  Table thumbprints{{"H1", "a"}, {"W2", "b"}};  // what the engine would have found
  std::optional<ComError> moveError;
  outlook::Folder* movedTo = nullptr;
};

// Has no mail item, so the command skips it without a report, a move or a log line.
class FakeMeeting : public Counted<outlook::Object> {
 public:
  Ref<outlook::MailItem> QueryMailItem() override { return nullptr; }
};

class FakeSelection : public Counted<outlook::Selection> {
 public:
  // Item counts from 1; index 0, indexes past Count and failAt all throw E_INVALIDARG, and
  // failAt's default of 0 never matches a valid index.
  int32_t Count() override { return static_cast<int32_t>(items.size()); }
  Ref<outlook::Object> Item(int32_t index) override {
    if (index < 1 || index > Count() || index == failAt) throw ComError(E_INVALIDARG);
    return Ref<outlook::Object>::Share(items[static_cast<size_t>(index - 1)]);
  }
  std::vector<outlook::Object*> items;
  int32_t failAt = 0;
};

class FakeNameSpace : public Counted<outlook::NameSpace> {
 public:
  // Any folder other than deleted items is refused, so the command cannot quietly move mail
  // somewhere else.
  Ref<outlook::Folder> GetDefaultFolder(int32_t folderType) override {
    if (folderType != outlook::olFolderDeletedItems) throw ComError(E_INVALIDARG);
    if (folderError) throw *folderError;
    return Ref<outlook::Folder>::Share(&deletedItems);
  }
  FakeFolder deletedItems;
  std::optional<ComError> folderError;
};

class FakeExplorer : public Counted<outlook::Explorer> {
 public:
  Ref<outlook::Selection> Selection() override {
    return hasSelection ? Ref<outlook::Selection>::Share(&selection) : nullptr;
  }
  FakeSelection selection;
  bool hasSelection = true;
};

class FakeApplication : public Counted<outlook::Application> {
 public:
  Ref<outlook::Explorer> ActiveExplorer() override {
    return hasExplorer ? Ref<outlook::Explorer>::Share(&explorer) : nullptr;
  }
  // Answers only for "MAPI" while hasNamespace is set; the null it returns otherwise shows up in
  // the log as an "Invalid pointer" error.
  Ref<outlook::NameSpace> GetNamespace(const char* type) override {
    if (std::string(type) != "MAPI" || !hasNamespace) return nullptr;
    return Ref<outlook::NameSpace>::Share(&mapi);
  }
  FakeExplorer explorer;
  FakeNameSpace mapi;
  bool hasExplorer = true;
  bool hasNamespace = true;
};

// Records every table handed to the report.
class RecordingServices : public COutlookShimServices {
 public:
  explicit RecordingServices(Events* events) : m_events(events) {}
  // ForEach passes the std::map through the user pointer and each value is read as a C string;
  // Count is kept apart so the tests can compare it with the count the command logs.
  void ReportThumbprints(QrvStringMap* table) override {
    Table copy;
    table->ForEach(
        [](const char* key, void* value, void* user) {
          (*static_cast<Table*>(user))[key] = static_cast<const char*>(value);
        },
        &copy);
    reports.push_back(copy);
    counts.push_back(table->Count());
    m_events->push_back("report " + copy["ID"]);
  }
  std::vector<Table> reports;
  std::vector<int32_t> counts;

 private:
  Events* m_events;
};

class TestAddin : public COutlookAddin {
 public:
  // Sets the add-in's members directly; Share takes a reference on the fake application, which
  // comes back only when the add-in is destroyed.
  TestAddin(FakeApplication* app, Events* events) {
    m_spApp = Ref<outlook::Application>::Share(app);
    m_pShimServices = std::make_unique<RecordingServices>(events);
    // A raw pointer into the object m_pShimServices owns; it stays valid only while the add-in
    // lives.
    services = static_cast<RecordingServices*>(m_pShimServices.get());
  }
  RecordingServices* services;

 protected:
  // The mail stands for its own store (see FakeMail::MAPIOBJECT); its table is put into the
  // message as the engine would have filled it, plus an "ID" entry naming the mail.
  QrvMessage* CaptureMessage(IMessage* mapiMessage) override {
    // Undoes the cast in FakeMail::MAPIOBJECT; valid because every IMessage in these tests is a
    // FakeMail.
    auto* mail = reinterpret_cast<FakeMail*>(mapiMessage);
    if (mail->capture == Capture::kNoMessage) return nullptr;
    // The source "capture" is what the Error-level log line of the host-error test looks for.
    if (mail->capture == Capture::kComError)
      throw ComError(E_FAIL, std::string("capture"), std::nullopt);
    auto* message = new QrvMessage();
    QrvStringMap* table = message->getThumbprints(nullptr, 0, true);
    // "ID" is set first, so a mail table that also had an "ID" key would replace it.
    table->Set("ID", mail->id.c_str());
    for (const auto& [key, value] : mail->thumbprints) table->Set(key.c_str(), value.c_str());
    return message;
  }
};

class JunkCommandTest : public ::testing::Test {
 protected:
  // The registry and data folders go into the TempEnv directory before the add-in is built. At the
  // DevInfo level the command's per-mail lines reach the log.
  void SetUp() override {
    m_env.Set("QRV_REGISTRY", (m_env.Dir() / "registry.reg").string());
    m_env.Set("XDG_DATA_HOME", (m_env.Dir() / "data").string());
    m_logPath = m_env.Dir() / "junk.log";
    ASSERT_TRUE(QrvTheLog().Open(m_logPath.c_str(), false));
    QrvTheLog().SetLevel(kLogDevInfo);
    m_addin = std::make_unique<TestAddin>(&m_app, &m_events);
  }
  void TearDown() override {
    // Destroying the add-in first releases its references to the fakes; the mails are freed last
    // because the selection still holds raw pointers to them.
    m_addin.reset();
    QrvTheLog().Close();
    QrvTheLog().SetLevel(kLogOff);
    for (FakeMail* mail : m_mails) EXPECT_EQ(mail->refs, 0) << mail->id;
    EXPECT_EQ(m_meeting.refs, 0);
    EXPECT_EQ(m_app.refs, 0);
    EXPECT_EQ(m_app.explorer.refs, 0);
    EXPECT_EQ(m_app.explorer.selection.refs, 0);
    EXPECT_EQ(m_app.mapi.refs, 0);
    EXPECT_EQ(m_app.mapi.deletedItems.refs, 0);
    for (FakeMail* mail : m_mails) delete mail;
  }

  FakeMail& AddMail(const std::string& id) {
    // The mail is owned by m_mails and appended to the selection, so the order of AddMail calls is
    // the order of the walk.
    m_mails.push_back(new FakeMail(&m_events, id));
    m_app.explorer.selection.items.push_back(m_mails.back());
    return *m_mails.back();
  }
  // The message field of each log line (level 3: the fourth field).
  std::vector<std::string> LogMessages() {
    std::vector<std::string> messages;
    std::string text = TempEnv::Slurp(m_logPath);
    size_t start = 0;
    // Only lines ended by "\r\n" are taken; text after the last terminator is ignored. The message
    // is whatever follows the line's last tab.
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
      std::string line = text.substr(start, end - start);
      messages.push_back(line.substr(line.rfind('\t') + 1));
    }
    return messages;
  }

  TempEnv m_env;
  std::filesystem::path m_logPath;
  Events m_events;
  FakeApplication m_app;
  FakeMeeting m_meeting;
  std::vector<FakeMail*> m_mails;
  std::unique_ptr<TestAddin> m_addin;
};

TEST_F(JunkCommandTest, EveryMailIsReportedThenMovedAndOtherItemsAreSkipped) {
  AddMail("m1");
  m_app.explorer.selection.items.push_back(&m_meeting);
  AddMail("m2");
  // m3's table gets "ID" added and its "A" = "U" replaced by "J", so it is reported with 3 entries
  // against 4 for m1 and m2.
  AddMail("m3").thumbprints = {{"A", "U"}, {"H1", "z"}};  // an existing marker is overwritten
  // The meeting between m1 and m2 leaves no trace in the events or the log.
  m_addin->JunkSelection(kJunkAction);

  EXPECT_EQ(m_events, (Events{"report m1", "move m1", "report m2", "move m2", "report m3",
                              "move m3"}));
  for (FakeMail* mail : m_mails) EXPECT_EQ(mail->movedTo, &m_app.mapi.deletedItems);
  ASSERT_EQ(m_addin->services->reports.size(), 3u);
  for (const Table& report : m_addin->services->reports) EXPECT_EQ(report.at("A"), "J");
  EXPECT_EQ(m_addin->services->counts, (std::vector<int32_t>{4, 4, 3}));
  EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                               "COutlookAddin::JunkMessage pmapThumbprint items=4",
                               "COutlookAddin::JunkMessage pmapThumbprint items=4",
                               "COutlookAddin::JunkMessage pmapThumbprint items=3"}));
}

TEST_F(JunkCommandTest, NothingHappensWithoutItemsOrForOtherActions) {
  m_addin->JunkSelection(kJunkAction);  // empty selection
  m_app.explorer.hasSelection = false;
  m_addin->JunkSelection(kJunkAction);  // no selection object
  m_app.explorer.hasSelection = true;
  AddMail("m1");
  // An action other than kJunkAction, and a null message, are both ignored without a log line.
  m_addin->JunkSelection(2);
  m_addin->JunkMessage(nullptr);
  EXPECT_TRUE(m_events.empty());
  EXPECT_TRUE(LogMessages().empty());
}

TEST_F(JunkCommandTest, AFailedCaptureIsLoggedAndTheItemStillMoved) {
  // With no captured message there is no report, but the mail is still moved and one line is
  // logged.
  AddMail("m1").capture = Capture::kNoMessage;
  m_addin->JunkSelection(kJunkAction);
  EXPECT_EQ(m_events, (Events{"move m1"}));
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{"COutlookAddin::JunkMessage pQrvMessage == NULL"}));
}

TEST_F(JunkCommandTest, WithoutAMapiObjectNothingHappensAtAll) {
  AddMail("m1").mapiResult = E_FAIL;
  // S_FALSE is a success code, yet without an object the mail gets no report, no move and no log
  // line.
  AddMail("m2").mapiResult = S_FALSE;  // success without an object
  m_addin->JunkSelection(kJunkAction);
  EXPECT_TRUE(m_events.empty());
  EXPECT_TRUE(LogMessages().empty());
}

TEST_F(JunkCommandTest, AFailedMoveKeepsTheReportAndTheWalkGoesOn) {
  AddMail("m1").moveError =
      ComError(E_FAIL, std::string("Microsoft Outlook"), std::string("The item cannot be moved."));
  AddMail("m2");
  m_addin->JunkSelection(kJunkAction);
  EXPECT_EQ(m_events, (Events{"report m1", "report m2", "move m2"}));
  EXPECT_EQ(m_mails[0]->movedTo, nullptr);
  EXPECT_EQ(LogMessages(),
            (std::vector<std::string>{
                "COutlookAddin::JunkMessage pmapThumbprint items=4",
                "_com_error exception - Source: Microsoft Outlook, Error: -2147467259, "
                "Description: The item cannot be moved., ErrorMessage: Unspecified error",
                "COutlookAddin::JunkMessage pmapThumbprint items=4"}));
  // An error of the move is a DevInfo line.
  std::string text = TempEnv::Slurp(m_logPath);
  // Finds the line holding the error: the "\r\n" before it marks the line start, and the fields
  // between that start and the message must give the DevInfo level and the command's source file.
  size_t error = text.find("\t_com_error");
  ASSERT_NE(error, std::string::npos);
  size_t lineStart = text.rfind("\r\n", error) + 2;
  EXPECT_NE(text.substr(lineStart, error - lineStart).find("\tDevInfo\tJunkCommand.cpp, "),
            std::string::npos);
}

TEST_F(JunkCommandTest, DeletedItemsThatCannotBeReachedLeaveTheItemWhereItIs) {
  // Each case leaves the mail unmoved after its report and logs the error: a missing namespace, or
  // a folder lookup that throws its own code and description.
  struct Case {
    bool hasNamespace;
    std::optional<ComError> folderError;
    const char* line;
  } cases[] = {
      {false, std::nullopt,
       "_com_error exception - Source: (null), Error: -2147467261, Description: (null), "
       "ErrorMessage: Invalid pointer"},
      {true, ComError(static_cast<HRESULT>(0x8004010F), std::nullopt, std::string("no folder")),
       "_com_error exception - Source: (null), Error: -2147221233, Description: no folder, "
       "ErrorMessage: Unknown error 0x8004010F"},
  };
  AddMail("m1");
  for (const Case& c : cases) {
    m_events.clear();
    // The log file is removed and reopened on each pass, so each case's lines are compared on
    // their own.
    std::filesystem::remove(m_logPath);
    ASSERT_TRUE(QrvTheLog().Open(m_logPath.c_str(), true));
    m_app.hasNamespace = c.hasNamespace;
    m_app.mapi.folderError = c.folderError;
    m_addin->JunkSelection(kJunkAction);
    EXPECT_EQ(m_events, (Events{"report m1"}));
    EXPECT_EQ(LogMessages(), (std::vector<std::string>{
                                 "COutlookAddin::JunkMessage pmapThumbprint items=4", c.line}));
  }
}

TEST_F(JunkCommandTest, HostErrorsBeforeTheMoveAreErrorsAndTheWalkGoesOn) {
  AddMail("m1").capture = Capture::kComError;
  AddMail("m2");
  // At the Error level the DevInfo report lines are dropped, leaving only m1's capture error; m2
  // is still reported and moved.
  QrvTheLog().SetLevel(kLogError);
  m_addin->JunkSelection(kJunkAction);
  EXPECT_EQ(m_events, (Events{"report m2", "move m2"}));
  std::string text = TempEnv::Slurp(m_logPath);
  EXPECT_NE(text.find("\tError\t_com_error exception - Source: capture, Error: -2147467259, "
                      "Description: (null), ErrorMessage: Unspecified error\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(LogMessages().size(), 1u);
}

TEST_F(JunkCommandTest, ErrorsOfTheWalkEndIt) {
  AddMail("m1");
  AddMail("m2");
  // Item throws for index 2, which ends the walk: m2 is neither reported nor moved, and the log
  // holds m1's report line and then the error.
  m_app.explorer.selection.failAt = 2;
  m_addin->JunkSelection(kJunkAction);
  EXPECT_EQ(m_events, (Events{"report m1", "move m1"}));
  std::vector<std::string> lines = LogMessages();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "_com_error exception - Source: (null), Error: -2147024809, Description: (null), "
            "ErrorMessage: The parameter is incorrect.");

  // With no explorer nothing is reported or moved. The log keeps earlier lines, so only its last
  // line is checked.
  m_app.hasExplorer = false;
  m_events.clear();
  m_addin->JunkSelection(kJunkAction);
  EXPECT_TRUE(m_events.empty());
  EXPECT_EQ(LogMessages().back(),
            "_com_error exception - Source: (null), Error: -2147467261, Description: (null), "
            "ErrorMessage: Invalid pointer");
}

}  // namespace
