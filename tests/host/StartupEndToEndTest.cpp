// Start-up, toolbar, Inbox watch and registration of the real module in the stand-in.
#include "AddinWorld.h"

namespace {

// Uses the AddinWorld fixture as it is; Folder, Start, SetString, GetString and the host and
// loader members used below all come from it.
class StartupEndToEnd : public AddinWorld {};

// Every store's top-level folder called like an Inbox, in any of the shipped languages, is
// watched; names are UTF-8 on disk.
TEST_F(StartupEndToEnd, InboxesOfEveryStoreAreWatched) {
  // Each case lists folder names for one or more stores, and the number of folders expected to be
  // watched after start-up.
  struct Case {
    std::vector<std::vector<std::string>> stores;  // folder names per store
    size_t watched;
  };
  const Case cases[] = {
      {{{"Inbox", "Sent"}, {"Inbox"}}, 2},
      {{{"Posteingang"}, {"Bo\xC3\xAEte de r\xC3\xA9" "ception"}}, 2},
      {{{"INBOX", "Bandeja de entrada"}}, 2},  // several names in one store: each is watched
      {{{"Sent", "Drafts"}}, 0},
  };
  // n keeps each case's stores in their own directory, so folders created for an earlier case
  // never reach a later one.
  int n = 0;
  for (const Case& c : cases) {
    std::vector<std::string> stores;
    for (const auto& folders : c.stores) {
      // Stores are named caseN/storeM, where M counts the stores already added for this case.
      // Start receives the full path under root/profile.
      std::string store = "case" + std::to_string(n) + "/store" + std::to_string(stores.size());
      for (const std::string& folder : folders) Folder(store + "/" + folder);
      stores.push_back((root / "profile" / store).string());
    }
    Start(stores);
    EXPECT_EQ(host->WatchedFolderCount(), c.watched) << "case " << n;
    // Unloading after each case means every Start begins without the previous case's add-in.
    loader->UnloadAll();
    ++n;
  }
}

// A new unread mail in a watched Inbox carrying the login address sets "KTRV ES URL".
TEST_F(StartupEndToEnd, LoginAddressFromNewMail) {
  // Each case names the folder that receives the mail, whether the mail arrives already read, the
  // login-address header value, an optional domain list, and the stored value expected afterwards.
  struct Case {
    const char* folder;
    bool read;
    const char* value;
    const char* trusted;  // "Trusted Login Domains", or null
    const char* stored;   // "KTRV ES URL" afterwards
  };
  // The cases in order: blanks around the value are trimmed. A read mail, a folder other than
  // Inbox, and a javascript: value each store nothing. With a domain list, only a host under a
  // listed domain is kept, and a host that only ends in the same letters (badexample.com against
  // example.com) is rejected.
  const Case cases[] = {
      {"Inbox", false, " \t https://login.example.com:8443/es/login \t", nullptr, "https://login.example.com:8443/es/login"},
      {"Inbox", true, "https://read.example.com/", nullptr, "(missing)"},
      {"Junk", false, "https://other.example.com/", nullptr, "(missing)"},
      {"Inbox", false, "javascript:alert(1)", nullptr, "(missing)"},
      {"Inbox", false, "https://evil.example.net/", "example.com, corp.example", "(missing)"},
      {"Inbox", false, "https://es.corp.example/x", "example.com, corp.example", "https://es.corp.example/x"},
      {"Inbox", false, "https://badexample.com/", "example.com", "(missing)"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Both registry values are deleted first, so each case sees only its own domain list and its
    // own stored address.
    PlatformRegistry().DeleteValue(RegistryRoot::kCurrentUser, kTestProductKey, "KTRV ES URL");
    PlatformRegistry().DeleteValue(RegistryRoot::kCurrentUser, kTestProductKey, "Trusted Login Domains");
    if (c.trusted != nullptr) SetString("Trusted Login Domains", c.trusted);
    std::string store = "login" + std::to_string(n);
    // The Inbox is always created, so the store has a watched folder even when the mail goes to
    // another folder.
    Folder(store + "/Inbox");
    fs::path target = Folder(store + "/" + c.folder);
    Start({(root / "profile" / store).string()});
    std::string mail = std::string("From: a@example.org\r\nSubject: welcome\r\nX-Qrv-loginurl: ") + c.value +
                       "\r\n\r\nhello\r\n";
    // Delivered as a mail system does: written in tmp/, then renamed into place.
    TempEnv::Spit(target / "tmp" / "m1", mail);
    // A read mail lands in cur/ with the S flag in its name, and an unread one lands in new/.
    fs::rename(target / "tmp" / "m1", target / (c.read ? "cur/m1:2,S" : "new/m1"));
    // Events are pumped so the host can deliver the folder change before the stored value is
    // checked.
    host->PumpEvents(2000);
    EXPECT_EQ(GetString("KTRV ES URL"), c.stored);
    loader->UnloadAll();
    ++n;
  }
}

TEST_F(StartupEndToEnd, ToolbarFollowsLoginAddressAndVersion) {
  // Each case gives the host version, an optional stored login address, the button captions
  // expected in order, and the prefix that every button face must start with.
  struct Case {
    const char* version;
    const char* loginUrl;  // null: none
    std::vector<std::string> buttons;
    const char* facePrefix;
  };
  // Versions 10.0 and up give faces starting with "picture", while 9.0, 7.0 and an empty version
  // give "pasted". The middle login button appears only when an address is stored.
  const Case cases[] = {
      {"12.0.4518", nullptr, {"Junk", "Help"}, "picture"},
      {"11.0", "https://es.example.com", {"Junk", "Quorvane ES", "Help"}, "picture"},
      {"10.0", nullptr, {"Junk", "Help"}, "picture"},
      {"9.0", nullptr, {"Junk", "Help"}, "pasted"},
      {"7.0", nullptr, {"Junk", "Help"}, "pasted"},  // empty version text: start-up goes on
      {"", nullptr, {"Junk", "Help"}, "pasted"},
  };
  Folder("tb/Inbox");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    PlatformRegistry().DeleteValue(RegistryRoot::kCurrentUser, kTestProductKey, "KTRV ES URL");
    if (c.loginUrl != nullptr) SetString("KTRV ES URL", c.loginUrl);
    // The host and loader are built here by hand rather than through Start, so the version can be
    // set before the module loads.
    host = std::make_unique<OutlookHost>(std::vector<std::string>{(root / "profile" / "tb").string()});
    host->SetVersion(c.version);
    loader = std::make_unique<AddinLoader>();
    // LoadAll returns how many modules were loaded; the fixture has registered exactly one.
    ASSERT_EQ(loader->LoadAll(host->Application()), 1);
    std::vector<std::string> faces;
    EXPECT_EQ(Buttons(&faces), c.buttons);
    // rfind with start position 0 can only match at the beginning, so this acts as a prefix test.
    for (const std::string& face : faces) EXPECT_EQ(face.rfind(c.facePrefix, 0), 0u) << face;
    EXPECT_EQ(host->WatchedFolderCount(), 1u);  // the start-up went on after the toolbar
    loader->UnloadAll();
  }
}

TEST_F(StartupEndToEnd, ButtonsHaveTheirProperties) {
  SetString("KTRV ES URL", "https://es.example.com");
  // The store path handed to Start is the Inbox's parent directory.
  Start({Folder("p/Inbox").parent_path().string()});
  HostCommandBar* bar = host->CommandBars().Find("QrvOutlookHelper");
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->Visible());
  // Caption, tag and tooltip expected for each button, in the order the buttons sit on the bar.
  const char* expected[][3] = {{"Junk", "Tag for Junk button", "Junk message"},
                               {"Quorvane ES", "Tag for Quorvane ES button", "Open Quorvane ES login page"},
                               {"Help", "Tag for Help button", "Open online help"}};
  ASSERT_EQ(bar->Controls().size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    ControlView v = bar->Controls()[i]->View();
    EXPECT_EQ(v.caption, expected[i][0]);
    EXPECT_EQ(v.tag, expected[i][1]);
    EXPECT_EQ(v.tooltip, expected[i][2]);
    EXPECT_EQ(v.type, 1);
    EXPECT_EQ(v.style, 3);
    EXPECT_TRUE(v.enabled && v.visible && v.temporary);
  }
}

// The login page goes to the Web toolbar's address box as scheme, host and port only.
TEST_F(StartupEndToEnd, LoginAndHelpClicksOpenTheirPages) {
  // The stored address has a port, a path, a query and trailing text; only the part up to and
  // including the port is expected in the Web bar.
  SetString("KTRV ES URL", "https://es.example.com:8443/portal/login?x=1 trailing");
  SetString("Help Server Host", "help.example.com");
  Start({Folder("c/Inbox").parent_path().string()});
  ASSERT_TRUE(host->ClickButton("Quorvane ES"));
  ASSERT_TRUE(host->ClickButton("Help"));
  HostCommandBar* web = host->CommandBars().Find("Web");
  ASSERT_NE(web, nullptr);
  // The first control of the Web bar holds the address text that the login click put there.
  EXPECT_EQ(web->Controls()[0]->View().text, "https://es.example.com:8443");
  // A value without a scheme opens nothing and says why.
  SetString("KTRV ES URL", "es.example.com");
  // The click itself succeeds even though the value has no scheme; the failure only shows up in
  // the log checked below.
  ASSERT_TRUE(host->ClickButton("Quorvane ES"));
  loader->UnloadAll();
  // The shell log holds one line per opened page. The second login click adds no line, and the
  // help address is built from the Help Server Host value.
  EXPECT_EQ(TempEnv::Slurp(root / "shell.log"),
            "open\thttps://es.example.com:8443\n"
            "open\thttp://help.example.com/redir.asp?lid=18&prodver=6.4.3.8225\n");
  EXPECT_NE(Log().find("Failed to get KTRV ES URL from es.example.com."), std::string::npos);
}

// Disconnecting and connecting the same object again repeats every step of the start-up.
TEST_F(StartupEndToEnd, SecondConnectionRepeatsTheStartUp) {
  StartSink();
  fs::path inbox = Folder("s/Inbox");
  Start({inbox.parent_path().string()});
  QrvExtensibility* addin = loader->Addins()[0].addin;
  // Disconnection drops every folder watch; the count goes from one to zero.
  EXPECT_EQ(addin->OnDisconnection(1, nullptr), S_OK);
  EXPECT_EQ(host->WatchedFolderCount(), 0u);
  EXPECT_EQ(addin->OnConnection(host->Application(), 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(host->WatchedFolderCount(), 1u);
  EXPECT_EQ(host->CommandBars().Bars().size(), 4u);  // the bar is added once per connection
  std::string item = Put(inbox, "1.spam", Sample("spam-html-phone.eml")).string();
  std::string error;
  ASSERT_TRUE(host->Select({item}, &error)) << error;
  // The Junk click on the selected item must yield exactly one report, which is counted after
  // unloading.
  ASSERT_TRUE(host->ClickButton("Junk"));  // the new bar's button works
  loader->UnloadAll();
  EXPECT_EQ(Reports(), 1u);
  std::string log = Log();
  size_t identities = 0;
  // Each connection logs one identity line, so counting the prefix over the whole log shows that
  // the identity step ran once per connection.
  for (size_t at = log.find("InitGUID m_strGUID=wnq_"); at != std::string::npos;
       at = log.find("InitGUID m_strGUID=wnq_", at + 1))
    ++identities;
  EXPECT_EQ(identities, 2u);
}

TEST_F(StartupEndToEnd, RegisteringTwiceLeavesOneSetAndUnregisteringKeepsParents) {
  // A second registration must not duplicate any section or value in the exported registry file.
  ASSERT_EQ(CallModule("DllRegisterServer"), S_OK);  // the fixture registered once already
  std::string text = TempEnv::Slurp(root / "registry.reg");
  // Counts the occurrences of a text anywhere in the exported file, resuming the search one byte
  // after each hit.
  auto count = [&text](const std::string& section) {
    size_t n = 0;
    for (size_t at = text.find(section); at != std::string::npos; at = text.find(section, at + 1)) ++n;
    return n;
  };
  std::string clsid = std::string("[HKEY_CLASSES_ROOT\\CLSID\\") + kAddinClsidText + "]";
  std::string addin = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Outlook\\Addins\\QrvOutlookHelper.OutlookAddin]";
  EXPECT_EQ(count(clsid), 1u);
  EXPECT_EQ(count(addin), 1u);
  EXPECT_EQ(count("\"LoadBehavior\"=dword:00000003"), 1u);
  RegistryValue module;
  ASSERT_EQ(PlatformRegistry().ReadValue(RegistryRoot::kClassesRoot,
                                         std::string("CLSID\\") + kAddinClsidText + "\\InprocServer32", "", &module),
            RegistryStatus::kOk);
  // The InprocServer32 default value may carry a trailing zero byte, so it is cut there before
  // being compared with the module's canonical path.
  EXPECT_EQ(module.data.substr(0, module.data.find('\0')), fs::canonical(ModulePath()).string());

  // Unregistering removes the add-in's own keys but keeps the shared Addins and CLSID parent keys.
  ASSERT_EQ(CallModule("DllUnregisterServer"), S_OK);
  RegistryStore& reg = PlatformRegistry();
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::kCurrentUser, "Software\\Microsoft\\Office\\Outlook\\Addins"));
  EXPECT_TRUE(reg.KeyExists(RegistryRoot::kClassesRoot, "CLSID"));
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kCurrentUser,
                             "Software\\Microsoft\\Office\\Outlook\\Addins\\QrvOutlookHelper.OutlookAddin"));
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kClassesRoot, std::string("CLSID\\") + kAddinClsidText));
  EXPECT_FALSE(reg.KeyExists(RegistryRoot::kClassesRoot, "QrvOutlookHelper.OutlookAddin.1"));
  // Nothing registered: the host goes on without the add-in.
  host = std::make_unique<OutlookHost>(std::vector<std::string>{});
  // With nothing registered any more, the loader loads no module and the host still starts.
  EXPECT_EQ(AddinLoader().LoadAll(host->Application()), 0);
}

// A registered module that cannot be loaded is reported with its registry path and reason.
TEST_F(StartupEndToEnd, UnloadableModuleIsReportedAndSkipped) {
  // Points the class's server path at a file that does not exist.
  PlatformRegistry().WriteValue(RegistryRoot::kClassesRoot, std::string("CLSID\\") + kAddinClsidText + "\\InprocServer32",
                                "", RegistryValue::String((root / "missing.so").string()));
  host = std::make_unique<OutlookHost>(std::vector<std::string>{});
  // The loader reports a load failure on stderr, so stderr is captured around the call.
  testing::internal::CaptureStderr();
  EXPECT_EQ(AddinLoader().LoadAll(host->Application()), 0);
  std::string err = testing::internal::GetCapturedStderr();
  // The message names the add-in's key path, followed by the module path that could not be loaded.
  EXPECT_NE(err.find("HKEY_CURRENT_USER\\Software\\Microsoft\\Office\\Outlook\\Addins\\QrvOutlookHelper.OutlookAddin: "
                     "cannot load " + (root / "missing.so").string()),
            std::string::npos)
      << err;
}

}  // namespace
