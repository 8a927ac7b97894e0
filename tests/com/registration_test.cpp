// Registration of a control library into a registry file of the test's own: every key and value, removal,
// a failure at each write of the file, and processes registering at once.
#include "platform/com/registration.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fakes.h"
#include "platform/com/host.h"
#include "platform/com/type_info.h"
#include "platform/fault.h"
#include "platform/folder_search.h"
#include "platform/ini.h"
#include "platform/registry.h"
#include "test_control_library.h"
#include "test_support.h"

namespace {

using namespace platform::com;
using namespace test_control;
using testing_support::EnvVarScope;
using testing_support::ReadRaw;
using testing_support::TempFolder;
using testing_support::WriteRaw;

using Values = std::vector<std::pair<std::string, std::string>>;
using Section = std::pair<std::string, Values>;

// Keeps only section names and their keys and values, in file order. Two results are equal only if
// order, duplicates and every value match; any other detail the parser keeps is not compared.
std::vector<Section> SectionsOf(const std::string& bytes) {
  std::vector<Section> sections;
  for (const platform::IniSection& s : platform::IniDocument::Parse(bytes).sections) {
    Values values;
    for (const platform::IniEntry& e : s.entries) values.emplace_back(e.key, e.value);
    sections.emplace_back(s.name, values);
  }
  return sections;
}

// Starts the file with a comment line and an unrelated section, so the tests can show that
// registration only appends: the file must still begin with these exact bytes afterwards.
const std::string kInitial =
    "; the estimating program's settings stay\r\n"
    "[SOFTWARE\\Kelmora\\Torvane\\Data\\Settings\\]\r\n"
    "ApplicationPath=/opt/torv\r\n";

const std::string kControlKey = "HKEY_CLASSES_ROOT\\CLSID\\{5D0F3C11-6A2B-4E7C-9B1D-2F8E4A6C0B71}";
const std::string kPageKey = "HKEY_CLASSES_ROOT\\CLSID\\{5D0F3C12-6A2B-4E7C-9B1D-2F8E4A6C0B71}";
// The type library's key includes the version "1.0", so its subkeys such as FLAGS and 0\win32 sit
// under the version.
const std::string kLibKey = "HKEY_CLASSES_ROOT\\TypeLib\\{5D0F3C13-6A2B-4E7C-9B1D-2F8E4A6C0B71}\\1.0";
const std::string kControlProgIdKey = "HKEY_CLASSES_ROOT\\VekComTest.TestCtrl.1";
// In RegistrationWrites the init category's description comes first and the script category's
// second. Both sets of writes keep this order.
const std::string kInitCategory = "{7DD95802-9882-11CF-9FA9-00AA006C42C4}";
const std::string kScriptCategory = "{7DD95801-9882-11CF-9FA9-00AA006C42C4}";

// What each write of the registration adds, in order: the type library, the two classes, the two categories,
// and the control's two implemented categories.
std::vector<std::vector<Section>> RegistrationWrites() {
  // One path is used for the type library's win32 value, both InprocServer32 defaults and the
  // toolbox bitmap, which has ", 1" appended.
  const std::string path = LibraryPath();
  return {
      {{kLibKey, {{"@", "VekComTestLib"}}},
       {kLibKey + "\\FLAGS", {{"@", "0"}}},
       {kLibKey + "\\0\\win32", {{"@", path}}},
       {kLibKey + "\\HELPDIR", {{"@", TEST_CONTROL_DIR}}}},
      {{kControlKey, {{"@", "VekComTest"}}},
       {kControlKey + "\\ProgID", {{"@", "VekComTest.TestCtrl.1"}}},
       {kControlKey + "\\InprocServer32", {{"@", path}, {"ThreadingModel", "Apartment"}}},
       {kControlKey + "\\Control", {}},
       {kControlKey + "\\MiscStatus", {{"@", "0"}}},
       {kControlKey + "\\MiscStatus\\1", {{"@", "131473"}}},
       {kControlKey + "\\ToolboxBitmap32", {{"@", path + ", 1"}}},
       {kControlKey + "\\TypeLib", {{"@", "{5D0F3C13-6A2B-4E7C-9B1D-2F8E4A6C0B71}"}}},
       {kControlProgIdKey, {{"@", "VekComTest"}}},
       {kControlProgIdKey + "\\CLSID", {{"@", "{5D0F3C11-6A2B-4E7C-9B1D-2F8E4A6C0B71}"}}}},
      {{kPageKey, {{"@", "VekComTest Property Page"}}},
       {kPageKey + "\\ProgID", {{"@", "VekComTest.TestPropPage.1"}}},
       {kPageKey + "\\InprocServer32", {{"@", path}}},
       {"HKEY_CLASSES_ROOT\\VekComTest.TestPropPage.1", {{"@", "VekComTest Property Page"}}},
       {"HKEY_CLASSES_ROOT\\VekComTest.TestPropPage.1\\CLSID", {{"@", "{5D0F3C12-6A2B-4E7C-9B1D-2F8E4A6C0B71}"}}}},
      {{"HKEY_CLASSES_ROOT\\Component Categories\\" + kInitCategory,
        {{"409", "Controls safely initializable from persistent data!"}}}},
      {{"HKEY_CLASSES_ROOT\\Component Categories\\" + kScriptCategory, {{"409", "Controls safely scriptable!"}}}},
      {{kControlKey + "\\Implemented Categories\\" + kInitCategory, {}}},
      {{kControlKey + "\\Implemented Categories\\" + kScriptCategory, {}}},
  };
}

// The file's sections after the first n writes of the registration.
std::vector<Section> AfterWrites(std::size_t n) {
  // Precondition: n is at most RegistrationWrites().size(). For example, n = 2 gives kInitial's
  // sections followed by the 4 type library sections and the 10 control class sections.
  std::vector<Section> all = SectionsOf(kInitial);
  std::vector<std::vector<Section>> writes = RegistrationWrites();
  for (std::size_t i = 0; i < n; ++i) all.insert(all.end(), writes[i].begin(), writes[i].end());
  return all;
}

// A starts-with test on key + "\" rather than on key alone. It matches kControlKey + "\ProgID" but
// not a sibling like "HKEY_CLASSES_ROOT\VekComTest.TestCtrl.10" when key ends in "TestCtrl.1".
bool IsUnder(const std::string& name, const std::string& key) {
  return name == key || name.rfind(key + "\\", 0) == 0;
}

// Works on a copy and removes every section at or under any of the keys, so subkeys such as
// Implemented Categories go with their class. The remaining sections keep their order.
std::vector<Section> Without(std::vector<Section> sections, const std::vector<std::string>& keys) {
  std::erase_if(sections, [&keys](const Section& s) {
    for (const std::string& k : keys) {
      if (IsUnder(s.first, k)) return true;
    }
    return false;
  });
  return sections;
}

class RegistrationTest : public ::testing::Test {
 protected:
  // Faults are cleared here as well, because a failed ASSERT inside a fault loop skips that loop's
  // own ClearFaults. Without this, a pending fault could hit a later test.
  void TearDown() override {
    platform::ClearFaults();
    FreeUnusedLibraries();
  }

  // Nothing but the file itself and the registry file's neighbours of the test were left.
  void ExpectNoTemporaryFiles(const std::string& when) {
    // Any entry other than "." or ".." and the registry file, such as a file written but never
    // renamed, fails the check with the label passed as when.
    std::vector<platform::FindEntry> found;
    std::vector<platform::UnlistedEntry> unlisted;
    ASSERT_TRUE(platform::FindFiles(dir / "*", found, unlisted));
    for (const platform::FindEntry& e : found) {
      EXPECT_TRUE(e.name == "." || e.name == ".." || e.name == "registry.ini")
          << when << ": left " << e.name;
    }
  }

  // Members are built in order and destroyed in reverse. file derives from dir, and VEK_REGISTRY
  // points at file before lib is built. lib is destroyed before the variable is restored and the
  // folder removed.
  TempFolder dir;
  std::string file = dir / "registry.ini";
  EnvVarScope scope{"VEK_REGISTRY", file.c_str()};
  Library lib;
};

TEST_F(RegistrationTest, WritesEveryKeyAndValueAndTheHostFindsTheClass) {
  WriteRaw(file, kInitial);
  ComPtr<IDispatch> control;
  // Before registration a ProgID cannot be resolved at all and gives CO_E_CLASSSTRING. A
  // well-formed CLSID string parses but names no registered class, so it gives
  // REGDB_E_CLASSNOTREG.
  EXPECT_EQ(CreateInstance(kProgIdControl, control), CO_E_CLASSSTRING);
  EXPECT_EQ(CreateInstance(kClsidControl, control), REGDB_E_CLASSNOTREG);

  ASSERT_EQ(lib.registerServer(), S_OK);
  // The whole file must be kInitial's sections followed by all seven groups, in the same order.
  EXPECT_EQ(SectionsOf(ReadRaw(file)), AfterWrites(RegistrationWrites().size()));
  EXPECT_EQ(ReadRaw(file).rfind(kInitial, 0), 0u) << "the lines before stay as they were";

  // A ProgID, a lowercase GUID without braces and an uppercase GUID with braces must all resolve
  // to the same working control.
  for (const char* name : {kProgIdControl, "5d0f3c11-6a2b-4e7c-9b1d-2f8e4a6c0b71",
                           "{5D0F3C11-6A2B-4E7C-9B1D-2F8E4A6C0B71}"}) {
    ComPtr<IDispatch> created;
    ASSERT_EQ(CreateInstance(name, created), S_OK) << name;
    Variant status;
    EXPECT_EQ(InvokeByName(created.Get(), "GetStatus", DISPATCH_METHOD, {}, &status), S_OK) << name;
  }
  ComPtr<IDispatch> page;
  EXPECT_EQ(CreateInstance(kProgIdPage, page), S_OK);
  // Neither an unknown ProgID nor a string naming a subkey path is accepted as a class name.
  EXPECT_EQ(CreateInstance("VekComTest.NoSuch.1", page), CO_E_CLASSSTRING);
  EXPECT_EQ(CreateInstance("VekComTest.TestCtrl.1\\CLSID", page), CO_E_CLASSSTRING);

  // Registering again changes nothing.
  std::string once = ReadRaw(file);
  // The file must be byte-identical after a second registration, so no section or entry is
  // appended twice.
  ASSERT_EQ(lib.registerServer(), S_OK);
  EXPECT_EQ(ReadRaw(file), once);
}

TEST_F(RegistrationTest, UnregistrationKeepsTheCategories) {
  WriteRaw(file, kInitial);
  ASSERT_EQ(lib.registerServer(), S_OK);
  // Only the two category sections (writes[3][0] and writes[4][0]) stay after kInitial. The
  // control's Implemented Categories sections go with its class key.
  ASSERT_EQ(lib.unregisterServer(), S_OK);
  std::vector<std::vector<Section>> writes = RegistrationWrites();
  std::vector<Section> expected = SectionsOf(kInitial);
  expected.push_back(writes[3][0]);
  expected.push_back(writes[4][0]);
  EXPECT_EQ(SectionsOf(ReadRaw(file)), expected);
  ComPtr<IDispatch> control;
  EXPECT_EQ(CreateInstance(kClsidControl, control), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CreateInstance(kProgIdControl, control), CO_E_CLASSSTRING);

  // What is not registered counts as removed.
  std::string before = ReadRaw(file);
  // Unregistering with nothing registered still returns S_OK and leaves the file unchanged. With
  // the file deleted it also returns S_OK.
  EXPECT_EQ(lib.unregisterServer(), S_OK);
  EXPECT_EQ(ReadRaw(file), before);
  std::remove(file.c_str());
  EXPECT_EQ(lib.unregisterServer(), S_OK);
}

TEST_F(RegistrationTest, UnregistrationLeavesAProgIdThatAnotherClassTook) {
  ASSERT_EQ(lib.registerServer(), S_OK);
  // Points the control's ProgID at another CLSID. Unregistration must then remove the class key
  // but keep that ProgID, while it still removes the page's ProgID, which names the page class.
  ASSERT_TRUE(platform::RegistrySetValue(kControlProgIdKey + "\\CLSID", "", "{00000000-0000-0000-0000-00000000000A}"));
  ASSERT_EQ(lib.unregisterServer(), S_OK);
  EXPECT_FALSE(platform::RegistryKeyExists(kControlKey));
  std::string clsid;
  ASSERT_TRUE(platform::RegistryReadValue(kControlProgIdKey + "\\CLSID", "", clsid));
  EXPECT_EQ(clsid, "{00000000-0000-0000-0000-00000000000A}");
  EXPECT_FALSE(platform::RegistryKeyExists("HKEY_CLASSES_ROOT\\VekComTest.TestPropPage.1"));
}

// A failure at any file operation of any write: the result tells the step (the type library's, or a class's or
// a category's), the file holds exactly the writes before it, whole, and no temporary file stays.
TEST_F(RegistrationTest, AFailureAtEachWriteLeavesTheFileWellFormed) {
  // For each operation kind, k picks which call of that kind fails, starting at 1. The loop ends
  // once k exceeds the number of calls a run made: no fault fired, so the run must succeed. The k
  // < 1000 assertion stops a loop that never ends.
  const std::size_t writes = RegistrationWrites().size();
  struct Kind {
    const char* name;
    platform::FileOp op;
  } kinds[] = {{"Open", platform::FileOp::Open},
               {"Read", platform::FileOp::Read},
               {"Write", platform::FileOp::Write},
               {"Rename", platform::FileOp::Rename}};
  for (const Kind& kind : kinds) {
    std::set<std::size_t> landed;
    for (int k = 1;; ++k) {
      std::string when = std::string(kind.name) + " #" + std::to_string(k);
      WriteRaw(file, kInitial);
      platform::ClearFaults();
      platform::FailNthCall(kind.op, k);
      HRESULT hr = lib.registerServer();
      int calls = platform::CallCount(kind.op);
      platform::ClearFaults();
      if (k > calls) {
        EXPECT_EQ(hr, S_OK) << when;
        break;
      }
      ASSERT_LT(k, 1000) << when;
      std::vector<Section> now = SectionsOf(ReadRaw(file));
      // n becomes the number of whole writes the file matches. For example, a file equal to
      // AfterWrites(0) expects SELFREG_E_TYPELIB, and one equal to AfterWrites(3) expects
      // SELFREG_E_CLASS, since a category failure is also reported as a class error.
      std::size_t n = 0;
      while (n < writes && now != AfterWrites(n)) ++n;
      ASSERT_LT(n, writes) << when << ": the file holds no whole sequence of writes";
      EXPECT_EQ(hr, n == 0 ? SELFREG_E_TYPELIB : SELFREG_E_CLASS) << when;
      landed.insert(n);
      ExpectNoTemporaryFiles(when);
    }
    // Only for Rename does the test require every count from 0 to 6 to occur, meaning a failure
    // was placed in each of the seven writes.
    if (kind.op == platform::FileOp::Rename) {
      EXPECT_EQ(landed.size(), writes) << "a failure was injected into each write";
    }
  }
}

// Removal order is type library, control class with its ProgID, then page class. States 0 to 2 are
// what a failed rename can leave, and the second member is the error expected for the removal that
// failed. The categories are never removed.
TEST_F(RegistrationTest, AFailureAtEachRemovalLeavesTheFileWellFormed) {
  WriteRaw(file, kInitial);
  ASSERT_EQ(lib.registerServer(), S_OK);
  const std::string registered = ReadRaw(file);
  const std::vector<Section> full = SectionsOf(registered);
  // The states after each removal, and the result of a failure in the next one.
  const std::vector<std::pair<std::vector<Section>, HRESULT>> states = {
      {full, SELFREG_E_TYPELIB},
      {Without(full, {kLibKey}), SELFREG_E_CLASS},
      {Without(full, {kLibKey, kControlKey, kControlProgIdKey}), SELFREG_E_CLASS},
  };
  std::set<std::size_t> reached;
  for (int k = 1;; ++k) {
    std::string when = "Rename #" + std::to_string(k);
    WriteRaw(file, registered);
    platform::ClearFaults();
    platform::FailNthCall(platform::FileOp::Rename, k);
    HRESULT hr = lib.unregisterServer();
    int calls = platform::CallCount(platform::FileOp::Rename);
    platform::ClearFaults();
    if (k > calls) {
      EXPECT_EQ(hr, S_OK) << when;
      break;
    }
    std::vector<Section> now = SectionsOf(ReadRaw(file));
    // A rename failure must leave exactly one of the three states. All three must be reached
    // across the values of k, or the count check at the end fails.
    std::size_t n = 0;
    while (n < states.size() && now != states[n].first) ++n;
    ASSERT_LT(n, states.size()) << when << ": the file holds no whole sequence of removals";
    EXPECT_EQ(hr, states[n].second) << when;
    reached.insert(n);
    ExpectNoTemporaryFiles(when);
  }
  EXPECT_EQ(reached.size(), states.size());
}

// Two modules of their own, registered by two processes at once, round after round: both land whole.
TEST_F(RegistrationTest, TwoProcessesRegisteringAtOnceBothLand) {
  // Builds three control classes that differ only in Data1 = base + i. Base 0x100 gives Data1
  // 0x100 to 0x102 and ProgIDs Race256.Ctrl.1 to Race258.Ctrl.1. Both modules share the same
  // category entry, so both processes write that one section.
  auto info = [](std::uint32_t base, const TypeLib* lib) {
    ModuleInfo m{{}, lib, {{kCatidSafeForScripting, "Controls safely scriptable!"}}};
    for (std::uint32_t i = 0; i < 3; ++i) {
      GUID clsid = MakeGuid("{00000000-0000-4000-8000-000000000000}");
      clsid.Data1 = base + i;
      m.classes.push_back({.clsid = clsid,
                           .progId = "Race" + std::to_string(base + i) + ".Ctrl.1",
                           .typeName = "Race",
                           .miscStatus = 0x20191,
                           .isControl = true,
                           .categories = {kCatidSafeForScripting}});
    }
    return m;
  };
  TypeLib libA{MakeGuid("{0000000A-0000-4000-8000-000000000000}"), 1, 0, "A", {}, {}};
  TypeLib libB{MakeGuid("{0000000B-0000-4000-8000-000000000000}"), 1, 0, "B", {}, {}};
  const std::pair<ModuleInfo, std::string> modules[] = {{info(0x100, &libA), "/opt/a/libA.so"},
                                                        {info(0x200, &libB), "/opt/b/libB.so"}};
  // Each of the 20 rounds starts with no file, and process i registers modules[i]. A write lost by
  // either process would show up as a missing type library path, server path, ProgID CLSID or
  // category key.
  for (int round = 0; round < 20; ++round) {
    std::remove(file.c_str());
    ASSERT_TRUE(testing_support::RunInProcessesAtOnce(2, [&modules](int i) {
      return RegisterModule(modules[i].first, modules[i].second) == S_OK;
    })) << "round " << round;
    for (const auto& [module, path] : modules) {
      std::string data;
      ASSERT_TRUE(platform::RegistryReadValue(TypeLibKey(*module.typeLib) + "\\0\\win32", "", data)) << round;
      EXPECT_EQ(data, path);
      for (const ClassEntry& c : module.classes) {
        ASSERT_TRUE(platform::RegistryReadValue(ClassKey(c.clsid) + "\\InprocServer32", "", data)) << round;
        EXPECT_EQ(data, path);
        ASSERT_TRUE(platform::RegistryReadValue(ProgIdKey(c.progId) + "\\CLSID", "", data)) << round;
        EXPECT_EQ(data, FormatGuid(c.clsid));
        // The category is looked up by kScriptCategory, so the test relies on
        // kCatidSafeForScripting having that text form.
        EXPECT_TRUE(platform::RegistryKeyExists(ClassKey(c.clsid) + "\\Implemented Categories\\" + kScriptCategory))
            << round;
      }
    }
  }
}

// Used at 342 with an empty path; the result there is SELFREG_E_TYPELIB and the file stays
// unchanged.
const TypeLib kNoLib{MakeGuid("{00000003-0000-4000-8000-000000000000}"), 1, 0, "None", {}, {}};

// A Free-threaded class with no ProgID that is not a control, plus a category whose language 0x411
// is written as value name "411".
TEST_F(RegistrationTest, WritesWhatEachClassSays) {
  const GUID clsid = MakeGuid("{00000001-0000-4000-8000-000000000000}");
  const GUID category = MakeGuid("{00000002-0000-4000-8000-000000000000}");
  // 130 characters, double-byte ones among them: cut to 127 characters, not bytes.
  std::string description;
  // 65 pairs of "見a" make 130 characters. The stored value is 63 pairs plus "見", which is 127
  // characters.
  for (int i = 0; i < 65; ++i) description += "見a";
  ModuleInfo m{{{.clsid = clsid, .typeName = "Free", .threading = ThreadingModel::Free}},
               nullptr,
               {{category, description, 0x411}}};
  ASSERT_EQ(RegisterModule(m, "/opt/libFree.so"), S_OK);
  std::string data;
  ASSERT_TRUE(platform::RegistryReadValue(ClassKey(clsid) + "\\InprocServer32", "ThreadingModel", data));
  EXPECT_EQ(data, "Free");
  EXPECT_FALSE(platform::RegistryKeyExists(ClassKey(clsid) + "\\Control")) << "not a control";
  EXPECT_FALSE(platform::RegistryKeyExists(ClassKey(clsid) + "\\ProgID"));
  ASSERT_TRUE(platform::RegistryReadValue(CategoryKey(category), "411", data));
  std::string expected;
  for (int i = 0; i < 63; ++i) expected += "見a";
  expected += "見";
  EXPECT_EQ(data, expected);

  // Registered again without a threading model, the class keeps none.
  m.classes[0].threading = ThreadingModel::None;
  ASSERT_EQ(RegisterModule(m, "/opt/libFree.so"), S_OK);
  EXPECT_FALSE(platform::RegistryReadValue(ClassKey(clsid) + "\\InprocServer32", "ThreadingModel", data));

  // Each bad input is rejected with the step's error: a relative path, a type library with an
  // empty path, and a ProgID containing the key separator "\" or the "]" that closes a section
  // header. The file must stay byte-identical.
  std::string before = ReadRaw(file);
  EXPECT_EQ(RegisterModule(m, "libFree.so"), SELFREG_E_CLASS) << "a path that is not absolute";
  m.typeLib = &kNoLib;
  EXPECT_EQ(RegisterModule(m, ""), SELFREG_E_TYPELIB);
  m.typeLib = nullptr;
  m.classes[0].progId = "Bad\\ProgID";
  EXPECT_EQ(RegisterModule(m, "/opt/libFree.so"), SELFREG_E_CLASS);
  m.classes[0].progId = "Bad]ProgID";
  EXPECT_EQ(RegisterModule(m, "/opt/libFree.so"), SELFREG_E_CLASS);
  EXPECT_EQ(ReadRaw(file), before);
}

}  // namespace
