// The registration script: the module's own script read with the product's ids, the forms of
// the script language, the scripts it refuses, and registering / unregistering a script in
// the registry (the test's own registry file).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "addin/ModulePlatform.h"
#include "addin/RegistrationScript.h"
#include "platform/ComponentAbi.h"
#include "platform/Registry.h"

namespace {

// Text for %MODULE%, %CLSID% and %LIBID% in a script; the module path is inserted as text only and
// is never opened.
const RegistrationReplacements kIds{
    {"MODULE", "/opt/qrv/QrvOutlookHelper.so"}, {"CLSID", kAddinClsidText}, {"LIBID", kAddinLibidText}};

// Cuts at the first NUL, so a stored terminator is dropped; data without a NUL is returned whole.
std::string Text(const RegistryValue& value) {
  EXPECT_EQ(value.type, kRegSz);
  return value.data.substr(0, value.data.find('\0'));
}

// The first key with exactly this name, or null; the pointer is valid only while the vector is
// left unchanged.
const RegistrationKey* Find(const std::vector<RegistrationKey>& keys, const std::string& name) {
  for (const RegistrationKey& key : keys)
    if (key.name == name) return &key;
  return nullptr;
}

// A parse failure fails the test with the parser's error text, and the roots are returned anyway.
std::vector<RegistrationRoot> Parse(const std::string& text) {
  std::vector<RegistrationRoot> roots;
  std::string error;
  EXPECT_TRUE(ParseRegistrationScript(text, kIds, &roots, &error)) << error;
  return roots;
}

// The built-in script yields two roots: the class registration under HKCR and the Outlook add-in
// entry under HKCU.
TEST(RegistrationScript, TheModulesScriptNamesTheClassAndTheOutlookEntry) {
  std::vector<RegistrationRoot> roots = Parse(std::string(RegistrationScriptText()));
  ASSERT_EQ(roots.size(), 2u);
  ASSERT_EQ(roots[0].root, RegistryRoot::kClassesRoot);
  const RegistrationKey* clsid = Find(roots[0].keys, "CLSID");
  ASSERT_NE(clsid, nullptr);
  // The shared CLSID key is NoRemove; the product's own CLSID key below it is ForceRemove.
  EXPECT_TRUE(clsid->noRemove);
  const RegistrationKey* entry = Find(clsid->subkeys, kAddinClsidText);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->forceRemove);
  EXPECT_EQ(Text(entry->defaultValue), "OutlookAddin Class");
  const RegistrationKey* server = Find(entry->subkeys, "InprocServer32");
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(Text(server->defaultValue), "/opt/qrv/QrvOutlookHelper.so");
  ASSERT_EQ(server->values.size(), 1u);
  EXPECT_EQ(server->values[0].first, "ThreadingModel");
  EXPECT_EQ(Text(server->values[0].second), "Apartment");
  ASSERT_NE(Find(entry->subkeys, "TypeLib"), nullptr);
  EXPECT_EQ(Text(Find(entry->subkeys, "TypeLib")->defaultValue), kAddinLibidText);
  const RegistrationKey* curVer = Find(Find(roots[0].keys, "QrvOutlookHelper.OutlookAddin")->subkeys, "CurVer");
  ASSERT_NE(curVer, nullptr);
  EXPECT_EQ(Text(curVer->defaultValue), "QrvOutlookHelper.OutlookAddin.1");

  ASSERT_EQ(roots[1].root, RegistryRoot::kCurrentUser);
  const std::vector<RegistrationKey>* level = &roots[1].keys;
  for (const char* parent : {"Software", "Microsoft", "Office", "Outlook", "Addins"}) {
    const RegistrationKey* key = Find(*level, parent);
    ASSERT_NE(key, nullptr) << parent;
    EXPECT_TRUE(key->noRemove) << parent;  // unregistering never removes a parent
    level = &key->subkeys;
  }
  const RegistrationKey* addin = Find(*level, "QrvOutlookHelper.OutlookAddin");
  ASSERT_NE(addin, nullptr);
  EXPECT_FALSE(addin->noRemove);
  // The values keep the script's order, which makes index 2 LoadBehavior (DWORD 3) and index 3
  // CommandLineSafe (DWORD 0).
  ASSERT_EQ(addin->values.size(), 4u);
  EXPECT_EQ(addin->values[2].first, "LoadBehavior");
  EXPECT_EQ(addin->values[2].second.type, kRegDword);
  EXPECT_EQ(RegistryValueToDword(addin->values[2].second), 3u);
  EXPECT_EQ(RegistryValueToDword(addin->values[3].second), 0u);  // CommandLineSafe
}

// Covers quoted names with spaces, '' as an escaped quote, %% as a percent sign, replacements
// inside text, DWORDs in hex and decimal up to 0xFFFFFFFF, a bare word as a value, %MODULE% as a
// key name, the lowercase root "hkcu" and a key without a default.
TEST(RegistrationScript, Forms) {
  std::vector<RegistrationRoot> roots = Parse(
      "HKEY_LOCAL_MACHINE { 'Key With Spaces' = s 'it''s 100%% %CLSID%' {\n"
      "  val Hex = d '0x1F'  val Big = d '4294967295'  val Bare = s plain\n"
      "  %MODULE% } }\n"
      "hkcu { Empty }");
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].root, RegistryRoot::kLocalMachine);
  const RegistrationKey& key = roots[0].keys.at(0);
  EXPECT_EQ(key.name, "Key With Spaces");
  EXPECT_EQ(Text(key.defaultValue), std::string("it's 100% ") + kAddinClsidText);
  ASSERT_EQ(key.values.size(), 3u);
  EXPECT_EQ(RegistryValueToDword(key.values[0].second), 0x1Fu);
  EXPECT_EQ(RegistryValueToDword(key.values[1].second), 0xFFFFFFFFu);
  EXPECT_EQ(Text(key.values[2].second), "plain");
  ASSERT_EQ(key.subkeys.size(), 1u);
  EXPECT_EQ(key.subkeys[0].name, "/opt/qrv/QrvOutlookHelper.so");
  EXPECT_EQ(roots[1].root, RegistryRoot::kCurrentUser);
  EXPECT_FALSE(roots[1].keys.at(0).hasDefault);

  // Empty or blank text parses successfully into no roots.
  EXPECT_TRUE(Parse("").empty());
  EXPECT_TRUE(Parse("  \r\n\t").empty());
}

TEST(RegistrationScript, RefusesWhatItCannotRead) {
  struct Case {
    std::string text;
    const char* reason;  // a part of the error text
  };
  const std::vector<Case> cases = {
      {"HKXX { A }", "unknown root"},
      {"HKCU A", "expected '{'"},
      {"HKCU { A", "missing '}'"},
      {"HKCU { A = s 'open }", "unterminated quoted text"},
      {"HKCU { A = s '%NOPE%' }", "unknown replacement %NOPE%"},
      {"HKCU { A = s '%MODULE' }", "unterminated %NAME%"},
      {"HKCU { A { val N = d 'x' } }", "not a DWORD"},
      {"HKCU { A { val N = d '4294967296' } }", "not a DWORD"},
      {"HKCU { A { val N = d '0x' } }", "not a DWORD"},
      {"HKCU { A { val N = b '01' } }", "expected a value type"},
      {"HKCU { A { val N } }", "expected '='"},
      {"HKCU { val N = s 'x' }", "a value outside a key"},
      {"HKCU { 'A\\B' }", "one non-empty path component"},
      {"HKCU { '' }", "one non-empty path component"},
      {"HKCU { = }", "expected a name"},
      {std::string("HKCU { A") + std::string(40, '\0'), "missing '}'"},  // cut off mid-name
  };
  for (const Case& c : cases) {
    // The vector starts with one root, so each case also checks that a failed parse leaves roots
    // empty.
    std::vector<RegistrationRoot> roots{RegistrationRoot{RegistryRoot::kCurrentUser, {}}};
    std::string error;
    EXPECT_FALSE(ParseRegistrationScript(c.text, kIds, &roots, &error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
    EXPECT_TRUE(roots.empty()) << c.text;
  }
  // Nesting is bounded: a damaged script cannot run the parser off the stack.
  std::string deep = "HKCU {";
  // 100 nested levels exceed the parser's depth bound.
  for (int i = 0; i < 100; ++i) deep += " K {";
  std::vector<RegistrationRoot> roots;
  std::string error;
  EXPECT_FALSE(ParseRegistrationScript(deep, kIds, &roots, &error));
  EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
  // The error names the line.
  EXPECT_FALSE(ParseRegistrationScript("HKCU\n{\n  A = q 'x'\n}", kIds, &roots, &error));
  EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;
}

// ForceRemove replaces Replaced wholesale, while Merged is only added to; both parents are
// NoRemove.
constexpr const char kScript[] =
    "HKCU { NoRemove Software { NoRemove Parent {\n"
    "  ForceRemove Replaced = s 'whole' { Sub = s 'x' }\n"
    "  Merged { val N = d '7' }\n"
    "} } }";
constexpr const char kParent[] = "Software\\Parent";

TEST(RegistrationScript, RegisterReplacesForcedKeysAndUnregisterKeepsParents) {
  // The store is backed by the test's own registry file, which QRV_REGISTRY points into a
  // temporary directory.
  RegistryStore& store = PlatformRegistry();
  std::vector<RegistrationRoot> roots = Parse(kScript);
  ASSERT_EQ(roots.size(), 1u);
  // Left from an older registration: removed with the key it lies in (ForceRemove), kept in
  // the key that is only merged into.
  ASSERT_TRUE(store.CreateKey(RegistryRoot::kCurrentUser, "Software\\Parent\\Replaced\\Stale"));
  ASSERT_TRUE(store.CreateKey(RegistryRoot::kCurrentUser, "Software\\Parent\\Merged\\Kept"));

  ASSERT_TRUE(ApplyRegistration(roots[0], store));
  // A second apply must neither fail nor duplicate anything: Parent still holds exactly Merged and
  // Replaced.
  ASSERT_TRUE(ApplyRegistration(roots[0], store));  // twice: still one set
  EXPECT_FALSE(store.KeyExists(RegistryRoot::kCurrentUser, "Software\\Parent\\Replaced\\Stale"));
  EXPECT_TRUE(store.KeyExists(RegistryRoot::kCurrentUser, "Software\\Parent\\Merged\\Kept"));
  std::vector<std::string> subkeys = store.ListSubkeys(RegistryRoot::kCurrentUser, kParent);
  std::sort(subkeys.begin(), subkeys.end());
  EXPECT_EQ(subkeys, (std::vector<std::string>{"Merged", "Replaced"}));
  RegistryValue value;
  ASSERT_EQ(store.ReadValue(RegistryRoot::kCurrentUser, "Software\\Parent\\Replaced\\Sub", "", &value),
            RegistryStatus::kOk);
  EXPECT_EQ(Text(value), "x");
  ASSERT_EQ(store.ReadValue(RegistryRoot::kCurrentUser, "Software\\Parent\\Merged", "N", &value),
            RegistryStatus::kOk);
  EXPECT_EQ(RegistryValueToDword(value), 7u);

  // Removal deletes Replaced and Merged along with Kept, leaving Parent empty but present; a
  // second removal still succeeds.
  EXPECT_TRUE(RemoveRegistration(roots[0], store));
  EXPECT_TRUE(store.KeyExists(RegistryRoot::kCurrentUser, kParent));
  EXPECT_TRUE(store.ListSubkeys(RegistryRoot::kCurrentUser, kParent).empty());
  EXPECT_TRUE(RemoveRegistration(roots[0], store));  // nothing left to remove is no failure
  EXPECT_TRUE(store.KeyExists(RegistryRoot::kCurrentUser, kParent));
}

}  // namespace
