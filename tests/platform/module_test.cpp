/*
 * Tests the module layer. ModuleFileName maps Windows-style library names to shared-object file
 * names. LoadModule takes a path with a folder as written, finds a bare name beside the asking
 * module, beside the program or along the absolute entries of VEK_MODULE_PATH but never in the
 * current folder, and reports each failure through ModuleError and LastError. GetFunction sees
 * only a module's own functions, and each module binds its own Initialize. ModulePathOf maps an
 * address to its module's file, and FreeModule counts loads.
 */
#include "platform/module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fakes.h"
#include "platform/error.h"
#include "test_support.h"

// The program's own Initialize (the program exports its symbols): a module's internal call must not reach it.
extern "C" __attribute__((visibility("default"))) int Initialize() { return 99; }

namespace {

using IntFunction = int (*)();

// TEST_MODULE_DIR is defined outside this file and names the folder that holds the test libraries
// loaded below.
const std::string kModuleDir = TEST_MODULE_DIR;

// Works in another current folder for the life of the object.
class CurrentFolderScope {
 public:
  // The old folder is saved before the change and restored by the destructor, so a failing
  // assertion inside the scope still restores the folder for later tests.
  explicit CurrentFolderScope(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolderScope() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

int Call(platform::ModuleHandle m, const char* name) {
  IntFunction f = platform::GetFunctionAs<IntFunction>(m, name);
  // A missing function yields -1, a value no expectation below uses, so a failed lookup shows as a
  // wrong value instead of a null call.
  return f ? f() : -1;
}

TEST(Module, FileNames) {
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {
      {"Pakkel.dll", "libPakkel.so"},
      {"Pakkel.DLL", "libPakkel.so"},
      {"CABINET", "libCABINET.so"},
      {"libx.so", "libx.so"},
      {"/opt/a/Pakkel.dll", "/opt/a/libPakkel.so"},  // a file test of the same name must find the same file
      {"/opt/a/libPakkel.so", "/opt/a/libPakkel.so"},
      {"sub/OvSvInfo.dll", "sub/libOvSvInfo.so"},
      {"/opt/表/Dorvik.dll", "/opt/表/libDorvik.so"},
      {"/opt/a/", "/opt/a/"},
  };
  // A .dll ending in any letter case is dropped and the last name part gets lib and .so, so
  // Name.DLL becomes libName.so. A bare name gets both, while lib*.so names and paths ending in a
  // slash stay unchanged. Any folder part is kept as written.
  for (const Case& c : cases) EXPECT_EQ(platform::ModuleFileName(c.name), c.file) << c.name;
}

TEST(Module, RefusesWhatCannotLoad) {
  testing_support::TempFolder dir;
  testing_support::WriteRaw(dir / "libJunk.so", "not a library");
  struct Case {
    const char* name;
    std::string module;
    int error;
  } cases[] = {
      {"EmptyName", "", EINVAL},
      {"NameThatDoesNotConvert", "\x81\x20.dll", EINVAL},
      {"MissingModule", "NoSuchModule.dll", ENOENT},
      {"MissingPath", dir / "NoSuch.dll", ENOENT},
      {"NoLibrary", dir / "Junk.dll", ENOEXEC},
  };
  for (const Case& c : cases) {
    // Clearing the code first makes each case prove it sets its own error rather than pass on a
    // leftover one.
    platform::SetLastError(0);
    EXPECT_EQ(platform::LoadModule(c.module), nullptr) << c.name;
    EXPECT_FALSE(platform::ModuleError().empty()) << c.name;
    EXPECT_EQ(platform::LastError(), c.error) << c.name;
  }
}

TEST(Module, FindsOnlyItsOwnFunctions) {
  // The layer itself, found through $VEK_MODULE_PATH.
  platform::ModuleHandle h = platform::LoadModule("vekplatform.dll");
  ASSERT_NE(h, nullptr) << platform::ModuleError();
  // A symbol the layer defines is found. malloc, which lives in a library the layer uses, is not
  // found, nor is any name for a null handle, an empty name or a null name.
  EXPECT_NE(platform::GetFunction(h, "_ZN8platform9LastErrorEv"), nullptr);
  EXPECT_EQ(platform::GetFunction(h, "malloc"), nullptr) << "a function of a library it depends on";
  EXPECT_EQ(platform::GetFunction(h, "NoSuchFunction"), nullptr);
  EXPECT_EQ(platform::GetFunction(h, ""), nullptr);
  EXPECT_EQ(platform::GetFunction(h, nullptr), nullptr);
  EXPECT_EQ(platform::GetFunction(nullptr, "Initialize"), nullptr);
  EXPECT_TRUE(platform::FreeModule(h));
  EXPECT_FALSE(platform::FreeModule(nullptr));

  platform::ModuleHandle a = platform::LoadModule(kModuleDir + "/libModA.so");
  ASSERT_NE(a, nullptr) << platform::ModuleError();
  EXPECT_EQ(Call(a, "CallDependency"), 7) << "the module reaches its dependency";
  EXPECT_EQ(platform::GetFunction(a, "DepOnly"), nullptr) << "but the dependency's function is not the module's";
  // The failed lookup names the missing symbol in ModuleError and sets ENOENT.
  EXPECT_NE(platform::ModuleError().find("DepOnly"), std::string::npos);
  EXPECT_EQ(platform::LastError(), ENOENT);
  platform::ModuleHandle dep = platform::LoadModule(kModuleDir + "/ModDep.dll");
  ASSERT_NE(dep, nullptr) << platform::ModuleError();
  EXPECT_EQ(Call(dep, "DepOnly"), 7);
  EXPECT_TRUE(platform::FreeModule(dep));
  EXPECT_TRUE(platform::FreeModule(a));
}

TEST(Module, PathOfTheModuleThatHoldsAnAddress) {
  platform::ModuleHandle a = platform::LoadModule(kModuleDir + "/ModA.dll");
  ASSERT_NE(a, nullptr) << platform::ModuleError();
  void* code = platform::GetFunction(a, "Initialize");
  ASSERT_NE(code, nullptr);
  // The path is the file actually loaded, libModA.so, although the module was asked for as
  // ModA.dll.
  EXPECT_EQ(platform::ModulePathOf(code), kModuleDir + "/libModA.so");
  char exe[PATH_MAX];
  // readlink adds no terminating NUL, so the path is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  // Static data of the program maps to the program's own file, while stack memory and a null
  // pointer belong to no module and give an empty string.
  static int programData = 0;
  EXPECT_EQ(platform::ModulePathOf(&programData), std::string(exe, static_cast<std::size_t>(n)));
  int onTheStack = 0;
  EXPECT_EQ(platform::ModulePathOf(&onTheStack), "");
  EXPECT_EQ(platform::ModulePathOf(nullptr), "");
  EXPECT_TRUE(platform::FreeModule(a));
}

TEST(Module, EachModuleReachesItsOwnInitialize) {
  platform::ModuleHandle a = platform::LoadModule(kModuleDir + "/ModA.dll");
  platform::ModuleHandle b = platform::LoadModule(kModuleDir + "/ModB.dll");
  ASSERT_NE(a, nullptr) << platform::ModuleError();
  ASSERT_NE(b, nullptr) << platform::ModuleError();
  EXPECT_EQ(Call(a, "Initialize"), 1);
  EXPECT_EQ(Call(b, "Initialize"), 2);
  // Called from inside each module, Initialize must reach that module's own, giving 1 or 2, and
  // never the other module's or the program's exported one, which still returns 99.
  EXPECT_EQ(Call(a, "CallOwnInitialize"), 1);
  EXPECT_EQ(Call(b, "CallOwnInitialize"), 2);
  EXPECT_EQ(Initialize(), 99);
  EXPECT_TRUE(platform::FreeModule(b));
  EXPECT_TRUE(platform::FreeModule(a));
}

TEST(Module, BareNameIsFoundBesideTheAskingModule) {
  // The program's folder and $VEK_MODULE_PATH hold no ModB.
  EXPECT_EQ(platform::LoadModule("ModB.dll"), nullptr);
  platform::ModuleHandle a = platform::LoadModule(kModuleDir + "/libModA.so");
  ASSERT_NE(a, nullptr) << platform::ModuleError();
  // LoadFromHere is a function of ModA that takes a module name. A bare name asked through it is
  // searched in ModA's folder, where ModB lies, and a name absent there still fails.
  auto loadFromA = platform::GetFunctionAs<void* (*)(const char*)>(a, "LoadFromHere");
  ASSERT_NE(loadFromA, nullptr);
  platform::ModuleHandle b = loadFromA("ModB.dll");
  ASSERT_NE(b, nullptr) << platform::ModuleError();
  EXPECT_EQ(Call(b, "Initialize"), 2);
  EXPECT_EQ(loadFromA("NoSuchModule.dll"), nullptr);
  EXPECT_TRUE(platform::FreeModule(b));
  EXPECT_TRUE(platform::FreeModule(a));
}

// The program and a library are copied into a folder of their own, and the copy of the program, run from another
// folder, loads the library by bare name: the build's own folders stay as they are.
TEST(Module, BareNameIsFoundBesideTheProgram) {
  const char* child = std::getenv("VEK_BESIDE_CHILD");
  if (child) {
    // Child mode: run from the copied program, the bare name must be found in the program's own
    // folder.
    platform::ModuleHandle m = platform::LoadModule("ModBeside.dll");
    ASSERT_NE(m, nullptr) << platform::ModuleError();
    EXPECT_TRUE(platform::FreeModule(m));
    return;
  }
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  const std::filesystem::path program(std::string(exe, static_cast<std::size_t>(n)));
  testing_support::TempFolder beside, elsewhere;
  std::filesystem::copy_file(program, beside / "program");
  std::filesystem::copy_file(kModuleDir + "/libModB.so", beside / "libModBeside.so");
  // The copied program still needs the build's shared libraries, taken from the lib folder beside
  // the program's parent folder.
  const std::string libraries = (program.parent_path().parent_path() / "lib").string();
  std::string output;
  // The child runs only this test, from another folder and without VEK_MODULE_PATH, so neither the
  // current folder nor the module path supplies the module. Exit status 0 means its assertions
  // passed; otherwise its output is shown.
  EXPECT_EQ(testing_support::RunShell("cd " + testing_support::ShellQuote(elsewhere.path()) +
                                          " && env -u VEK_MODULE_PATH VEK_BESIDE_CHILD=1 LD_LIBRARY_PATH=" +
                                          testing_support::ShellQuote(libraries) + " " +
                                          testing_support::ShellQuote(beside / "program") +
                                          " --gtest_filter=Module.BareNameIsFoundBesideTheProgram 2>&1",
                                      &output),
            0)
      << output;
}

TEST(Module, SearchesModulePathButNeverTheCurrentFolder) {
  testing_support::TempFolder here;
  std::filesystem::copy_file(kModuleDir + "/libModB.so", here / "libModHere.so");
  CurrentFolderScope cwd(here.path());
  struct Case {
    const char* name;
    std::string modulePath;
    bool found;
  } cases[] = {
      {"NotInTheCurrentFolder", "/nonexistent", false},
      {"RelativeEntriesAreSkipped", ".:sub:", false},
      {"AbsoluteEntryAfterOthers", "/nonexistent::" + here.path(), true},
  };
  // The library lies in the current folder in every case, yet only an absolute entry finds it.
  // Relative entries such as . and sub, and empty entries between colons, are skipped.
  for (const Case& c : cases) {
    testing_support::EnvVarScope env("VEK_MODULE_PATH", c.modulePath.c_str());
    platform::ModuleHandle m = platform::LoadModule("ModHere.dll");
    EXPECT_EQ(m != nullptr, c.found) << c.name << ": " << platform::ModuleError();
    if (m) {
      EXPECT_TRUE(platform::FreeModule(m));
    }
  }
  // A path with a folder is taken as it is, as a relative path of the current folder.
  platform::ModuleHandle m = platform::LoadModule("./ModHere.dll");
  EXPECT_NE(m, nullptr) << platform::ModuleError();
  if (m) {
      EXPECT_TRUE(platform::FreeModule(m));
    }
}

TEST(Module, FreeReportsItsResult) {
  platform::ModuleHandle first = platform::LoadModule(kModuleDir + "/ModB.dll");
  platform::ModuleHandle second = platform::LoadModule(kModuleDir + "/libModB.so");
  ASSERT_NE(first, nullptr) << platform::ModuleError();
  // The same file loaded under two names gives one handle whose loads are counted. The first free
  // leaves it callable, the second frees it, and a third reports EINVAL.
  EXPECT_EQ(first, second) << "one module, loaded twice";
  EXPECT_TRUE(platform::FreeModule(first));
  EXPECT_EQ(Call(second, "Initialize"), 2) << "still loaded once";
  EXPECT_TRUE(platform::FreeModule(second));
  platform::SetLastError(0);
  EXPECT_FALSE(platform::FreeModule(second)) << "freed as often as loaded";
  EXPECT_EQ(platform::LastError(), EINVAL);
  EXPECT_EQ(platform::GetFunction(second, "Initialize"), nullptr);
  int notAModule = 0;
  EXPECT_FALSE(platform::FreeModule(&notAModule));
  EXPECT_EQ(platform::GetFunction(&notAModule, "Initialize"), nullptr);
}

}  // namespace
