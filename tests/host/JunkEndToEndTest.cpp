// The Junk button end to end: the real stand-in on Maildir files, the real module loaded as
// Outlook loads it, the real report sink on loopback.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <set>

#include "MsgTestWriter.h"
#include "AddinWorld.h"

namespace {

// Every regular file below dir, by its name without Maildir flags, with the folder it is in.
std::multimap<std::string, std::string> ItemsBelow(const fs::path& dir) {
  std::multimap<std::string, std::string> items;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::string name = entry.path().filename().string();
    items.emplace(name.substr(0, name.find(':')), entry.path().parent_path().parent_path().filename().string());
  }
  return items;
}

// A mail item without transport headers: its capture builds no message.
std::string InternalMessage() {
  return msgtest::BuildMsg({SPropValue::String8(PR_MESSAGE_CLASS, "IPM.Note"),
                            SPropValue::String8(PR_BODY, "internal note")});
}

class JunkEndToEnd : public AddinWorld {};

TEST_F(JunkEndToEnd, MailItemsAreReportedAndMovedOthersStay) {
  StartSink();
  fs::path inbox = Folder("Personal/Inbox");
  std::vector<std::string> selection = {
      Put(inbox, "1.spam", Sample("spam-html-phone.eml")).string(),
      Put(inbox, "2.meeting", Sample("project-review-meeting.msg")).string(),
      Put(inbox, "3.images", Sample("attachments-images.eml"), true).string(),
      Put(inbox, "4.msg", Sample("pharmacy-offer.msg")).string(),
      Put(inbox, "5.internal", InternalMessage()).string(),
  };
  Start({(root / "profile" / "Personal").string()});
  std::string error;
  ASSERT_TRUE(host->Select(selection, &error)) << error;
  ASSERT_TRUE(host->ClickButton("Junk"));
  loader->UnloadAll();  // waits for the reports before the module goes

  EXPECT_EQ(Reports(), 3u);  // the internal message builds nothing and is not reported
  std::multimap<std::string, std::string> expected = {
      {"1.spam", "Deleted Items"}, {"2.meeting", "Inbox"}, {"3.images", "Deleted Items"},
      {"4.msg", "Deleted Items"}, {"5.internal", "Deleted Items"}};
  EXPECT_EQ(ItemsBelow(root / "profile"), expected);
  EXPECT_NE(Log().find("COutlookAddin::JunkMessage pQrvMessage == NULL"), std::string::npos);
  EXPECT_EQ(Log().find("meeting"), std::string::npos);
}

TEST_F(JunkEndToEnd, MoveFailureKeepsTheReportAndTheItem) {
  StartSink();
  fs::path inbox = Folder("Personal/Inbox");
  // A file where Deleted Items would be created: the folder cannot be made.
  TempEnv::Spit(root / "profile" / "Personal" / "Deleted Items", "not a folder");
  std::string item = Put(inbox, "1.spam", Sample("spam-html-phone.eml")).string();
  Start({(root / "profile" / "Personal").string()});
  std::string error;
  ASSERT_TRUE(host->Select({item}, &error)) << error;
  ASSERT_TRUE(host->ClickButton("Junk"));
  loader->UnloadAll();
  EXPECT_EQ(Reports(), 1u);
  EXPECT_TRUE(fs::exists(item));
  EXPECT_NE(Log().find("The Deleted Items folder cannot be opened."), std::string::npos);
}

TEST_F(JunkEndToEnd, NoSelectionDoesNothing) {
  StartSink();
  fs::path inbox = Folder("Personal/Inbox");
  fs::path item = Put(inbox, "1.spam", Sample("spam-html-phone.eml"));
  Start({(root / "profile" / "Personal").string()});
  ASSERT_TRUE(host->ClickButton("Junk"));
  loader->UnloadAll();
  EXPECT_EQ(Reports(), 0u);
  EXPECT_TRUE(fs::exists(item));
  EXPECT_FALSE(fs::exists(root / "profile" / "Personal" / "Deleted Items"));
}

// A report still in flight keeps the module loaded; once answered it may go.
TEST_F(JunkEndToEnd, ModuleStaysWhileAReportIsInFlight) {
  // A server that accepts and answers only when told to.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  SetString("Report Server Host", "127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
  SetString("Update Server URL", "http://127.0.0.1:1");

  fs::path inbox = Folder("Personal/Inbox");
  std::string item = Put(inbox, "1.spam", Sample("spam-html-phone.eml")).string();
  host = std::make_unique<OutlookHost>(std::vector<std::string>{(root / "profile" / "Personal").string()});
  void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(module, nullptr);
  auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(module, "DllGetClassObject"));
  auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(dlsym(module, "DllCanUnloadNow"));
  QrvIid clsid{};
  ASSERT_TRUE(ParseIidText(kAddinClsidText, &clsid));
  QrvClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(&clsid, &kIidClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
  QrvExtensibility* addin = nullptr;
  ASSERT_EQ(factory->CreateInstance(nullptr, &kIidExtensibility, reinterpret_cast<void**>(&addin)), S_OK);
  factory->Release();
  EXPECT_EQ(addin->OnConnection(host->Application(), 0, nullptr, nullptr), S_OK);
  std::string error;
  ASSERT_TRUE(host->Select({item}, &error)) << error;
  ASSERT_TRUE(host->ClickButton("Junk"));
  addin->OnDisconnection(0, nullptr);
  addin->Release();
  int connection = accept(listener, nullptr, nullptr);
  ASSERT_GE(connection, 0);
  EXPECT_EQ(canUnload(), S_FALSE);  // the report waits for its answer
  const char answer[] = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n";
  char request[65536];
  while (recv(connection, request, sizeof request, MSG_DONTWAIT) > 0) {
  }
  ASSERT_GT(send(connection, answer, sizeof answer - 1, 0), 0);
  shutdown(connection, SHUT_RDWR);
  HRESULT state = S_FALSE;
  for (int i = 0; i < 500 && state != S_OK; ++i) {
    usleep(20000);
    state = canUnload();
  }
  EXPECT_EQ(state, S_OK);
  close(connection);
  close(listener);
  dlclose(module);
  host.reset();
}

// qrv junk stopped at any moment leaves each item in its folder or in Deleted Items, once.
TEST_F(JunkEndToEnd, KilledJunkNeverLosesOrDoublesAnItem) {
  StartSink();
  fs::path inbox = Folder("Personal/Inbox");
  std::vector<std::string> args = {QrvPath(), "junk", "--store", (root / "profile" / "Personal").string()};
  std::set<std::string> names;
  for (int i = 0; i < 12; ++i) {
    std::string name = std::to_string(100 + i) + ".spam";
    names.insert(name);
    args.push_back(Put(inbox, name, Sample(i % 2 ? "non-latin-scripts.eml" : "spam-html-phone.eml")).string());
  }
  for (int delayMs : {0, 30, 80, 150, 300, 600}) {
    pid_t child = fork();
    if (child == 0) {
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execv(argv[0], argv.data());
      _exit(127);
    }
    usleep(delayMs * 1000);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    std::multimap<std::string, std::string> items = ItemsBelow(root / "profile");
    std::set<std::string> seen;
    for (const auto& [name, folder] : items) {
      EXPECT_TRUE(seen.insert(name).second) << name << " twice after " << delayMs << " ms";
      EXPECT_TRUE(folder == "Inbox" || folder == "Deleted Items") << name << " in " << folder;
    }
    EXPECT_EQ(seen, names) << "after " << delayMs << " ms";
    // Items already moved are selected again from where they are now.
    for (size_t a = 4; a < args.size(); ++a) {
      std::string name = fs::path(args[a]).filename().string();
      for (const auto& entry : fs::recursive_directory_iterator(root / "profile"))
        if (entry.path().filename().string() == name) args[a] = entry.path().string();
    }
  }
}

}  // namespace
